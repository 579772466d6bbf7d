/*
 * Runs a caller's fragment shader over three input textures into an off-screen target, and each
 * call that uses GL takes the context through a ContextUse first. init puts the declarations
 * before the caller's text, links the program, and ties the three samplers to texture units 0 to
 * 2. Sources report frames through frameArrived, which renders only when every slot has had one.
 * render sizes the target, draws it whole or in bands through draw, and moves a kept frame into
 * m_kept, which capture reads back and hands over.
 */
#include "ThreeInputFilter.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "Context.h"
#include "GLState.h"
#include "ImageSource.h"
#include "Program.h"
#include "RenderTexture.h"
#include "internal/ContextUse.h"

namespace gpufilter {

namespace {

// Maps clip space to texture space: a_position -1 gives 0, 0 gives 0.5, and 1 gives 1, so the quad
// covers each input exactly once.
constexpr std::string_view kVertexSource = R"(
attribute vec2 a_position;
varying vec2 v_texCoord;
void main() {
  gl_Position = vec4(a_position, 0.0, 1.0);
  v_texCoord = a_position * 0.5 + 0.5;
}
)";

// Put before the caller's text; "#line 0" makes its first line line 1.
constexpr std::string_view kFragmentDeclarations =
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_image0, u_image1, u_image2;\n"
    "#line 0\n";

// Index i is texture unit i: init sets each sampler to its unit, and draw binds slot i's texture
// to unit i.
constexpr const char* kSamplerNames[ThreeInputFilter::kInputs] = {"u_image0", "u_image1", "u_image2"};

// The whole target in clip space, as a strip.
constexpr float kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};

}  // namespace

ThreeInputFilter::ThreeInputFilter(std::shared_ptr<Context> context) : m_context(std::move(context)) {}

// Takes this filter out of each attached source's target list so that no source calls a destroyed
// filter. A null caller keeps a failed switch quiet, and release defers GL objects the context
// could not free now.
ThreeInputFilter::~ThreeInputFilter() {
  if (!m_context) return;
  detail::ContextUse use(*m_context, nullptr);
  for (Slot& slot : m_slots) {
    if (!slot.source) continue;
    auto& targets = slot.source->m_targets;
    targets.erase(std::remove(targets.begin(), targets.end(), this), targets.end());
  }
  use.release(std::move(m_program));
  use.release(std::move(m_target));
  use.release(std::move(m_kept));
}

bool ThreeInputFilter::init(std::string_view fragmentSource) {
  if (!m_context) {
    std::fprintf(stderr, "gpufilter: filter without a context\n");
    return false;
  }
  detail::ContextUse use(*m_context, "ThreeInputFilter::init");
  if (!use.ok()) return false;
  // The old program goes first, so a failed compile or link leaves m_program empty and render
  // draws nothing.
  use.release(std::move(m_program));

  std::string fragment(kFragmentDeclarations);
  fragment += fragmentSource;
  auto program = scene::Program::fromSources(kVertexSource, fragment, "filter vertex shader",
                                             "filter fragment shader");
  // An attribute binding takes effect only at link, so it must come before link().
  program->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
  if (!program->link()) return false;
  for (int unit = 0; unit < kInputs; ++unit) {
    program->setUniform(program->uniformLocation(kSamplerNames[unit]), unit);
  }
  m_program = std::move(program);
  return true;
}

int ThreeInputFilter::uniformLocation(std::string_view name) {
  if (!m_context) return -1;
  detail::ContextUse use(*m_context, "ThreeInputFilter::uniformLocation");
  if (!use.ok() || !m_program) return -1;
  return m_program->uniformLocation(name);
}

void ThreeInputFilter::setFloat(int location, float value) {
  // A negative location, such as the -1 that uniformLocation gives for an unused name, is dropped
  // before the context is taken.
  if (!m_context || location < 0) return;
  detail::ContextUse use(*m_context, "ThreeInputFilter::setFloat");
  if (use.ok() && m_program) m_program->setUniform(location, value);
}

bool ThreeInputFilter::setFloat(std::string_view name, float value) {
  if (!m_context) return false;
  detail::ContextUse use(*m_context, "ThreeInputFilter::setFloat");
  if (!use.ok() || !m_program) return false;
  const int location = m_program->uniformLocation(name);
  if (location < 0) return false;
  m_program->setUniform(location, value);
  return true;
}

// Takes only the lock, because these setters record state for the next render and make no GL call.
// Either size at 0 or below clears both, so setOutputSize(640, 0) falls back to slot 0's size.
void ThreeInputFilter::setOutputSize(int width, int height) {
  if (!m_context) return;
  detail::ContextUse use(*m_context, detail::ContextUse::LockOnly{});
  const bool valid = width > 0 && height > 0;
  m_outputWidth = valid ? width : 0;
  m_outputHeight = valid ? height : 0;
}

void ThreeInputFilter::setBanding(int rows, std::function<bool()> stop) {
  if (!m_context) return;
  detail::ContextUse use(*m_context, detail::ContextUse::LockOnly{});
  m_bandRows = rows;
  m_stop = std::move(stop);
}

void ThreeInputFilter::useNextFrameForImageCapture() {
  if (!m_context) return;
  detail::ContextUse use(*m_context, detail::ContextUse::LockOnly{});
  m_keepNext = true;
}

// Reads back width × height × 4 RGBA bytes. The kept target is handed over whether or not the read
// succeeds, so a second capture returns nothing.
std::optional<Image> ThreeInputFilter::capture() {
  if (!m_context) return std::nullopt;
  detail::ContextUse use(*m_context, "ThreeInputFilter::capture");
  if (!use.ok() || !m_kept) return std::nullopt;
  Image image;
  image.width = m_kept->width();
  image.height = m_kept->height();
  image.rgba.resize(std::size_t(image.width) * std::size_t(image.height) * 4);
  const bool read = m_kept->readPixels(image.rgba);
  // The kept target serves the next render.
  if (!m_target) {
    m_target = std::move(m_kept);
  } else {
    use.release(std::move(m_kept));
  }
  if (!read) return std::nullopt;
  return image;
}

// Takes the lowest empty slot and returns -1 when all three are full. hasFrame starts false, so
// the new source must send a frame before the filter renders.
int ThreeInputFilter::attach(ImageSource& source) {
  for (int i = 0; i < kInputs; ++i) {
    if (!m_slots[std::size_t(i)].source) {
      m_slots[std::size_t(i)] = {&source, false};
      return i;
    }
  }
  return -1;
}

void ThreeInputFilter::detach(ImageSource& source) {
  for (Slot& slot : m_slots) {
    if (slot.source == &source) slot = {};
  }
}

// An empty slot never has a frame, so fewer than three sources never render. The flags stay set,
// so once every slot has had a frame, each later frame from any source renders again.
void ThreeInputFilter::frameArrived(const ImageSource& source, detail::ContextUse& use) {
  bool complete = true;
  for (Slot& slot : m_slots) {
    if (slot.source == &source) slot.hasFrame = true;
    complete = complete && slot.hasFrame;
  }
  if (complete) render(use);
}

void ThreeInputFilter::render(detail::ContextUse& use) {
  if (!m_program) return;
  m_stopped = false;
  // The request is used up even when this render fails or is stopped.
  const bool keep = std::exchange(m_keepNext, false);
  const ImageSource& first = *m_slots[0].source;
  // For example, with no output size and a 1920×1080 source in slot 0, the target is 1920×1080
  // whatever the other inputs' sizes.
  const int width = m_outputWidth > 0 ? m_outputWidth : first.width();
  const int height = m_outputHeight > 0 ? m_outputHeight : first.height();
  if (!m_target || m_target->width() != width || m_target->height() != height) {
    use.release(std::move(m_target));
    m_target = scene::RenderTexture::create(width, height);
    if (!m_target) return;
  }
  // A stopped render leaves m_target partly drawn and keeps nothing.
  if (!draw(width, height)) {
    m_stopped = true;
    return;
  }
  if (keep) {
    use.release(std::move(m_kept));
    m_kept = std::move(m_target);
  }
}

bool ThreeInputFilter::draw(int width, int height) {
  m_program->use();
  for (int unit = 0; unit < kInputs; ++unit) {
    scene::gl::bindTexture2D(m_slots[std::size_t(unit)].source->m_texture, unsigned(unit));
  }
  // With blending off, the shader's output replaces the target's pixels, alpha included.
  glDisable(GL_BLEND);
  if (m_bandRows <= 0 || !m_stop) {
    m_target->begin();
    scene::gl::drawArrays(GL_TRIANGLE_STRIP, kQuad);
    m_target->end();
    return true;
  }
  // For example, a height of 1000 with 256 band rows draws bands at 0, 256, 512 and 768, the last
  // one 232 rows high, and stop is asked before each band.
  for (int y = 0; y < height; y += m_bandRows) {
    if (m_stop()) return false;
    const scene::PixelRect band{0, y, width, std::min(m_bandRows, height - y)};
    m_target->begin(&band);
    scene::gl::drawArrays(GL_TRIANGLE_STRIP, kQuad);
    m_target->end();
    // A band still queued would make the next stop check wait for it.
    glFinish();
  }
  return true;
}

}  // namespace gpufilter
