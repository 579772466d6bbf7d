/*
 * Creates and drives off-screen render targets. create checks the size against
 * GL_MAX_TEXTURE_SIZE, allocates the texture and framebuffer, checks completeness and restores the
 * host's framebuffer bindings. begin pushes a SavedTarget with the current bindings, viewport and
 * scissor state onto the context's targets stack and pushes both matrix stacks; end pops both in
 * reverse order. The destructor unwinds that stack if the target is still begun, then deletes its
 * GL names.
 */
#include "RenderTexture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "GLState.h"
#include "Program.h"
#include "ProgramCache.h"
#include "RenderContext.h"
#include "internal/ContextState.h"

namespace scene {

namespace {

// Holds the draw and read bindings separately, because binding GL_FRAMEBUFFER replaces both.
struct FramebufferBindings {
  GLint draw = 0, read = 0;

  static FramebufferBindings current() {
    FramebufferBindings b;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &b.draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &b.read);
    return b;
  }
  void restore() const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  }
};

}  // namespace

std::unique_ptr<RenderTexture> RenderTexture::create(int width, int height) {
  detail::requireContext("RenderTexture::create");
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width < 1 || height < 1 || width > maxSize || height > maxSize) {
    std::fprintf(stderr, "scene: render target %d x %d refused (sides 1 to %d)\n", width, height, maxSize);
    return nullptr;
  }
  auto target = std::make_unique<RenderTexture>(Token{}, width, height);

  glGenTextures(1, &target->m_texture);
  gl::bindTexture2D(target->m_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Drains earlier errors so the glGetError after glTexImage2D reports only this allocation.
  while (glGetError() != GL_NO_ERROR) {
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const GLenum allocation = glGetError();

  const FramebufferBindings saved = FramebufferBindings::current();
  glGenFramebuffers(1, &target->m_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target->m_framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->m_texture, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Bindings are put back before the result is checked, so a refused target leaves nothing bound.
  saved.restore();
  if (allocation != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "scene: render target %d x %d cannot be made (GL error 0x%x, status 0x%x)\n",
                 width, height, allocation, status);
    return nullptr;  // the destructor frees the names
  }
  // glTexImage2D with null data leaves the storage undefined; this clear makes a new target
  // transparent black.
  target->clear(0, 0, 0, 0);
  target->m_program = programCache().get("ShaderPositionTexture");
  return target;
}

RenderTexture::RenderTexture(Token, int width, int height) : m_width(width), m_height(height) {}

RenderTexture::~RenderTexture() {
  auto* context = RenderContext::current();
  if (!context) return;  // the GL context went first, with its names
  auto& targets = context->state().targets;
  // Searches the whole stack, not only its top: a target begun after this one may still be open
  // above it.
  const bool begun = std::any_of(targets.begin(), targets.end(),
                                 [this](const detail::SavedTarget& t) { return t.target == this; });
  assert(!begun && "RenderTexture destroyed between begin() and end()");
  // Deleting a bound framebuffer would leave framebuffer 0 bound: unwind to before this target.
  while (begun && !targets.empty()) {
    const bool last = targets.back().target == this;
    const_cast<RenderTexture*>(targets.back().target)->end();
    if (last) break;
  }
  if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
  gl::deleteTexture(m_texture);
}

void RenderTexture::begin(const PixelRect* clip) {
  auto& state = detail::requireState("RenderTexture::begin");
  detail::SavedTarget saved;
  saved.target = this;
  // Draw and read bindings are saved separately because the host may have them differ.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &saved.drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved.readFramebuffer);
  glGetIntegerv(GL_VIEWPORT, saved.viewport);
  saved.scissor = glIsEnabled(GL_SCISSOR_TEST);
  saved.clipped = clip != nullptr;
  // The box is saved only when begin changes it; without a clip only the enable flag is touched.
  if (clip) glGetIntegerv(GL_SCISSOR_BOX, saved.scissorBox);
  state.targets.push_back(saved);

  // GL_FRAMEBUFFER binds both draw and read, so reads inside the pair also come from this target.
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glViewport(0, 0, m_width, m_height);
  if (clip) {
    glEnable(GL_SCISSOR_TEST);
    // Negative sizes are clamped to 0 because glScissor refuses them; a box of width 0 lets draws
    // change nothing.
    glScissor(clip->x, clip->y, std::max(0, clip->width), std::max(0, clip->height));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  // Pushing before loading lets end() pop back to the caller's matrices, so nested pairs restore
  // in order.
  state.projection.push();
  state.projection.load(Mat4::ortho(0, float(m_width), 0, float(m_height), -1024, 1024));
  state.modelView.push();
  state.modelView.loadIdentity();
}

void RenderTexture::end() {
  auto& state = detail::requireState("RenderTexture::end");
  assert(!state.targets.empty() && state.targets.back().target == this && "unbalanced RenderTexture::end");
  // With asserts off, an unbalanced end does nothing instead of popping another target's state.
  if (state.targets.empty() || state.targets.back().target != this) return;
  const detail::SavedTarget saved = state.targets.back();
  state.targets.pop_back();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(saved.drawFramebuffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(saved.readFramebuffer));
  glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
  if (saved.clipped)
    glScissor(saved.scissorBox[0], saved.scissorBox[1], saved.scissorBox[2], saved.scissorBox[3]);
  if (saved.scissor) {
    glEnable(GL_SCISSOR_TEST);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  state.projection.pop();
  state.modelView.pop();
}

void RenderTexture::clear(float r, float g, float b, float a, const PixelRect* area) {
  // Goes through begin/end so the area clip applies and the caller's bindings come back; this
  // works inside a pair because begin pushes.
  begin(area);
  GLfloat previous[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  // Puts back the caller's clear colour.
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
  end();
}

bool RenderTexture::readPixels(std::span<std::uint8_t> out, const PixelRect* rect) {
  const PixelRect area = rect ? *rect : PixelRect{0, 0, m_width, m_height};
  if (area.width <= 0 || area.height <= 0 ||
      out.size() / 4 / std::size_t(area.width) < std::size_t(area.height)) {
    return false;
  }
  // llvmpipe (Mesa 22.3) rasterises queued batches on threads of its own. Reading a texture, it
  // does not wait for a queued batch that draws into it behind one that only reads it, and gives
  // the pixels from before the drawing. Every queued batch is finished first.
  glFinish();
  GLint read = 0, alignment = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  // Pack alignment 1 makes rows exactly width × 4 bytes with no padding; the previous value is put
  // back afterwards.
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  // Only the read binding was changed, so only it is restored; the draw binding is untouched.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  return true;
}

void RenderTexture::setProgram(std::shared_ptr<Program> program) { m_program = std::move(program); }

}  // namespace scene
