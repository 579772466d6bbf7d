/*
 * Holds an RGBA8 picture as a CPU copy until a GL texture is needed: with a current RenderContext,
 * name() creates the texture, uploads the copy and frees it. Pixels given later go straight to GL
 * when the texture and a context both exist; otherwise they wait in the copy with m_pending set.
 * Pictures from files are premultiplied before they reach initWithData, which checks their size
 * against the GL limit.
 */
#include "Texture2D.h"

#include <epoxy/gl.h>

#include <cstdio>

#include "BundledImage.h"
#include "GLState.h"
#include "RenderContext.h"

namespace scene {

namespace {

// GL_MAX_TEXTURE_SIZE of the current context, or Mesa's when none is current yet.
int maxTextureSide() {
  // The first nonzero answer is cached, and the query is made only once a context is current.
  static int side = 0;
  if (side == 0 && RenderContext::current()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  return side > 0 ? side : 16384;
}

}  // namespace

Texture2D* Texture2D::createWithData(std::span<const std::uint8_t> rgba, int width, int height) {
  auto* texture = new Texture2D;
  if (!texture->initWithData(rgba, width, height)) {
    delete texture;
    return nullptr;
  }
  return autoreleased(texture);
}

Texture2D* Texture2D::createWithFile(const std::string& path) {
  imageio::Image image;
  // The interface's pictures are the program's own and decode here: the window draws them, and
  // must not wait for the decoder helper.
  if (!imageio::readImageAnywhere(path, image)) {
    std::fprintf(stderr, "scene: cannot read picture \"%s\"\n", path.c_str());
    return nullptr;
  }
  std::uint8_t* p = image.rgba.data();
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const unsigned a = p[i + 3];
    // Rounds to nearest: a = 128 and c = 255 give (32640 + 127) / 255 = 128.
    for (int c = 0; c < 3; ++c) p[i + c] = std::uint8_t((p[i + c] * a + 127) / 255);
  }
  return createWithData(image.rgba, image.width, image.height);
}

Texture2D::~Texture2D() {
  // Without a current context the GL context has gone, its names with it.
  if (m_name && RenderContext::current()) gl::deleteTexture(m_name);
}

bool Texture2D::initWithData(std::span<const std::uint8_t> rgba, int width, int height) {
  const int limit = maxTextureSide();
  if (width <= 0 || height <= 0 || width > limit || height > limit ||
      rgba.size() / 4 / std::size_t(width) < std::size_t(height)) {
    std::fprintf(stderr, "scene: texture %d x %d from %zu bytes refused\n", width, height, rgba.size());
    return false;
  }
  m_width = width;
  m_height = height;
  // Only the first w × h × 4 bytes are kept; extra bytes are dropped.
  m_pixels.assign(rgba.begin(), rgba.begin() + std::ptrdiff_t(std::size_t(width) * height * 4));
  return true;
}

bool Texture2D::updateWithData(std::span<const std::uint8_t> rgba) {
  const std::size_t bytes = std::size_t(m_width) * m_height * 4;
  if (m_width == 0 || rgba.size() < bytes) return false;
  if (m_name && RenderContext::current()) {
    // The copy is freed because GL now holds the pixels and nothing is pending.
    std::vector<std::uint8_t>().swap(m_pixels);
    m_pending = false;
    upload(rgba.data(), true);
    return true;
  }
  m_pixels.assign(rgba.begin(), rgba.begin() + std::ptrdiff_t(bytes));
  // Without a name, the pixels just wait for the first upload in name(), so nothing is pending.
  m_pending = m_name != 0;
  return true;
}

void Texture2D::upload(const std::uint8_t* pixels, bool replace) {
  gl::bindTexture2D(m_name);
  GLint alignment = 4;
  // The caller's unpack alignment is restored after the upload, so other GL code sees it
  // unchanged.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (replace)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

unsigned Texture2D::name() {
  // A pending update is uploaded first, into the existing texture.
  if (m_pending && RenderContext::current()) {
    upload(m_pixels.data(), true);
    std::vector<std::uint8_t>().swap(m_pixels);
    m_pending = false;
  }
  // Returns 0 when there is no context or no pixels; a zero width means initWithData never
  // succeeded.
  if (m_name || !RenderContext::current() || m_width == 0) return m_name;
  glGenTextures(1, &m_name);
  gl::bindTexture2D(m_name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  upload(m_pixels.data(), false);
  std::vector<std::uint8_t>().swap(m_pixels);
  return m_name;
}

}  // namespace scene
