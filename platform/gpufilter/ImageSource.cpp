/*
 * Turns a caller's RGBA pixels into a GL texture that feeds ThreeInputFilter objects. create
 * checks sizes, pixels and stride before touching GL, then uploads under a ContextUse and leaves
 * the unpack state as it found it. The target list and the processed flag change only under the
 * context's lock. process hands the frame to every target, and addTarget hands it to a filter
 * attached later. The destructor detaches and releases the texture through the ContextUse, which
 * defers the deletion when the context cannot be made current.
 */
#include "ImageSource.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Context.h"
#include "GLState.h"
#include "ThreeInputFilter.h"
#include "internal/ContextUse.h"

namespace gpufilter {

namespace {

// Checked before any upload; byte counts in size_t.
bool acceptable(const Context* context, const std::uint8_t* pixels, int width, int height,
                std::size_t bytesPerRow) {
  // Checked first: the size limit below comes from the context.
  if (!context) {
    std::fprintf(stderr, "gpufilter: image source refused: no context\n");
    return false;
  }
  const int maxSide = context->maxTextureSize();
  // With a limit of 4096, a 5000 × 10 image is refused here.
  if (width < 1 || height < 1 || width > maxSide || height > maxSide) {
    std::fprintf(stderr, "gpufilter: image source of %d x %d refused (sides 1 to %d)\n", width, height, maxSide);
    return false;
  }
  if (!pixels) {
    std::fprintf(stderr, "gpufilter: image source of %d x %d refused: no pixels\n", width, height);
    return false;
  }
  // GL counts a row in whole pixels, as an int.
  if (bytesPerRow < std::size_t(width) * 4 || bytesPerRow % 4 != 0 || bytesPerRow / 4 > INT_MAX) {
    // For width 10 a row needs at least 40 bytes: 42 is refused as not a multiple of 4, while 48
    // passes as a row length of 12 pixels.
    std::fprintf(stderr, "gpufilter: image source of %d x %d refused: %zu bytes per row\n", width, height,
                 bytesPerRow);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<ImageSource> ImageSource::create(std::shared_ptr<Context> context, const std::uint8_t* pixels,
                                                 int width, int height, std::size_t bytesPerRow) {
  if (!acceptable(context.get(), pixels, width, height, bytesPerRow)) return nullptr;
  // Every refusal above needs no GL and no lock; from here on the context is locked and current.
  detail::ContextUse use(*context, "ImageSource::create");
  if (!use.ok()) return nullptr;

  GLuint texture = 0;
  glGenTextures(1, &texture);
  scene::gl::bindTexture2D(texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A single level keeps the texture complete without mipmaps, even though its min filter is
  // linear.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  GLint rowLength = 0, alignment = 4;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  // Saved so the caller's unpack state can be put back after the upload.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // The rows are read in place, padding and all: no copy of the caller's buffer.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(bytesPerRow / 4));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Drains older errors, so the check below sees only the upload's own.
  while (glGetError() != GL_NO_ERROR) {
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  const GLenum error = glGetError();
  // Restored before the error branch, so both paths leave the unpack state as found.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  if (error != GL_NO_ERROR) {
    std::fprintf(stderr, "gpufilter: image source of %d x %d cannot be uploaded (GL error 0x%x)\n", width,
                 height, error);
    // The use is current here, so the name is deleted at once.
    use.release(texture);
    return nullptr;
  }
  return std::make_unique<ImageSource>(Token{}, std::move(context), texture, width, height);
}

std::unique_ptr<ImageSource> ImageSource::create(std::shared_ptr<Context> context, const Image& image) {
  if (image.width > 0 && image.height > 0 &&
      image.rgba.size() / 4 / std::size_t(image.width) < std::size_t(image.height)) {
    std::fprintf(stderr, "gpufilter: image source of %d x %d refused: %zu bytes\n", image.width,
                 image.height, image.rgba.size());
    return nullptr;
  }
  // An empty buffer becomes null pixels, which the other create refuses. The row is packed width ×
  // 4, and a negative width becomes 0 before the multiply.
  return create(std::move(context), image.rgba.empty() ? nullptr : image.rgba.data(), image.width,
                image.height, std::size_t(std::max(image.width, 0)) * 4);
}

ImageSource::ImageSource(Token, std::shared_ptr<Context> context, unsigned texture, int width, int height)
    : m_context(std::move(context)), m_texture(texture), m_width(width), m_height(height) {}

ImageSource::~ImageSource() {
  // Silent on failure: then detaching needs no GL, and the texture is kept as an orphan.
  detail::ContextUse use(*m_context, nullptr);
  for (ThreeInputFilter* filter : m_targets) filter->detach(*this);
  use.release(m_texture);
}

void ImageSource::process() {
  detail::ContextUse use(*m_context, "ImageSource::process");
  if (!use.ok()) return;
  // Set before delivery, so a filter attached later still receives the frame.
  m_processed = true;
  for (ThreeInputFilter* filter : m_targets) filter->frameArrived(*this, use);
}

bool ImageSource::addTarget(ThreeInputFilter& filter) {
  // Compares the shared context itself, not just equal settings.
  if (filter.context() != m_context) {
    std::fprintf(stderr, "gpufilter: a source feeds only filters of its own context\n");
    return false;
  }
  detail::ContextUse use(*m_context, "ImageSource::addTarget");
  if (!use.ok()) return false;
  // A source takes at most one slot in a given filter.
  if (std::find(m_targets.begin(), m_targets.end(), &filter) != m_targets.end()) return false;
  // A negative result means the filter has no free slot.
  if (filter.attach(*this) < 0) return false;
  m_targets.push_back(&filter);
  if (m_processed) filter.frameArrived(*this, use);
  return true;
}

void ImageSource::removeAllTargets() {
  // Needs no GL: works on any thread, as teardown on the GUI thread expects.
  detail::ContextUse use(*m_context, detail::ContextUse::LockOnly{});
  for (ThreeInputFilter* filter : m_targets) filter->detach(*this);
  m_targets.clear();
}

}  // namespace gpufilter
