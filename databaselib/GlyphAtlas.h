#pragma once
// Glyph coverage packed into alpha textures of the current GL context: shelves of glyphs with one
// texel of zero padding between them, a new page when one is full. The pages go with the atlas,
// which must therefore go while its context is current.

#include <cstdint>
#include <vector>

class CGlyphAtlas {
 public:
  struct Region {
    unsigned texture = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // (u0, v0) is the top-left texel's corner
  };

  CGlyphAtlas() = default;
  ~CGlyphAtlas();
  CGlyphAtlas(const CGlyphAtlas&) = delete;
  CGlyphAtlas& operator=(const CGlyphAtlas&) = delete;

  // Coverage of width × height bytes, top row first. GL thread only.
  Region Add(int width, int height, const std::uint8_t* coverage);
  std::size_t PageCount() const { return m_pages.size(); }

 private:
  struct Page {
    unsigned texture;
    int width, height;
    int shelfX, shelfY, shelfHeight;
  };
  static constexpr int kPageSize = 1024;

  Page& pageFor(int width, int height, int& x, int& y);

  std::vector<Page> m_pages;
};
