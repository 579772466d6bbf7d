/*
 * Packs glyph coverage bitmaps into zero-filled alpha textures with a shelf packer. pageFor tries
 * only the newest page: it opens a new shelf below the tallest glyph when the row is full, and a
 * new page when that shelf lacks room. Add then claims the spot, uploads the bytes and returns the
 * texture with normalised corners.
 */
#include "GlyphAtlas.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "GLState.h"

namespace {

// Zero coverage everywhere means the one-texel gaps and unused space sample as transparent under
// linear filtering.
unsigned makePage(int width, int height) {
  unsigned texture = 0;
  glGenTextures(1, &texture);
  scene::gl::bindTexture2D(texture);
  const std::vector<std::uint8_t> zeros(std::size_t(width) * height, 0);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // One-byte texel rows need not start on 4-byte boundaries, so unpacking uses byte alignment and
  // the caller's setting is restored.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, zeros.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

}  // namespace

CGlyphAtlas::~CGlyphAtlas() {
  for (const Page& page : m_pages) scene::gl::deleteTexture(page.texture);
}

CGlyphAtlas::Page& CGlyphAtlas::pageFor(int width, int height, int& x, int& y) {
  if (!m_pages.empty()) {
    Page& page = m_pages.back();
    // Example: on a 1024-wide page with shelfX 1000, a 30-wide glyph needs 1000 + 30 + 1 = 1031
    // columns, so a new shelf opens.
    if (page.shelfX + width + 1 > page.width) {
      page.shelfY += page.shelfHeight;
      page.shelfX = 1;
      page.shelfHeight = 0;
    }
    if (page.shelfX + width + 1 <= page.width && page.shelfY + height + 1 <= page.height) {
      x = page.shelfX;
      y = page.shelfY;
      return page;
    }
  }
  // A glyph larger than a page gets a page of its own size.
  const int w = std::max(kPageSize, width + 2), h = std::max(kPageSize, height + 2);
  // A page starts at (1, 1), so every glyph keeps a zero texel above and to its left.
  m_pages.push_back({makePage(w, h), w, h, 1, 1, 0});
  x = y = 1;
  return m_pages.back();
}

CGlyphAtlas::Region CGlyphAtlas::Add(int width, int height, const std::uint8_t* coverage) {
  int x = 0, y = 0;
  Page& page = pageFor(width, height, x, y);
  page.shelfX = x + width + 1;
  page.shelfHeight = std::max(page.shelfHeight, height + 1);

  scene::gl::bindTexture2D(page.texture);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_ALPHA, GL_UNSIGNED_BYTE, coverage);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  scene::gl::bindTexture2D(0);

  const float w = float(page.width), h = float(page.height);
  return {page.texture, float(x) / w, float(y) / h, float(x + width) / w, float(y + height) / h};
}
