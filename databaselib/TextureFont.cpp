/*
 * Supplies FTGL with glyphs that keep a CPU copy of their coverage bitmap until first drawn, then
 * pack it into the glyph atlas of the font's current face size. CTextureFont keeps one atlas per
 * size-and-resolution pair, and FaceSize points m_pAtlas at it before any glyphs are made. Each
 * CTextureGlyph keeps the atlas pointer it was made with. Render turns the glyph's atlas region
 * into a quad at the pen position and hands it, with the font's draw info, to the glyph texture
 * function.
 */
#include "TextureFont.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class CTextureGlyph : public FTGlyph {
 public:
  CTextureGlyph(FT_GlyphSlot slot, const CTextureFont& font, CGlyphAtlas* atlas)
      : FTGlyph(slot), m_font(font), m_pAtlas(atlas), m_advance(slot->advance.x / 64.0, 0.0) {
    // If rendering fails, width and height stay 0, so Render only advances the pen.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    m_width = int(bitmap.width);
    m_height = int(bitmap.rows);
    m_cornerX = slot->bitmap_left;
    m_cornerY = slot->bitmap_top;
    m_coverage.resize(std::size_t(m_width) * m_height);
    for (int row = 0; row < m_height; ++row) {
      // A negative pitch means the rows are stored bottom-up; row r is then read from row
      // height-1-r, so m_coverage is always top-down and tightly packed at width bytes per row.
      const unsigned char* src = bitmap.pitch >= 0
                                     ? bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch
                                     : bitmap.buffer + std::ptrdiff_t(m_height - 1 - row) * -bitmap.pitch;
      std::memcpy(&m_coverage[std::size_t(row) * m_width], src, std::size_t(m_width));
    }
  }

  const FTPoint& Render(const FTPoint& pen, int) override {
    GLYPH_DRAW_INFO* info = m_font.DrawInfo();
    if (m_width <= 0 || m_height <= 0 || !info || !m_pAtlas) return m_advance;
    if (!m_region.texture) {
      m_region = m_pAtlas->Add(m_width, m_height, m_coverage.data());
      // The CPU copy is freed once packed; a set m_region.texture marks the glyph as already
      // packed.
      m_coverage = {};
    }
    const float x0 = std::floor(float(m_cornerX) + pen.Xf());
    const float y0 = std::floor(float(m_cornerY) + pen.Yf());
    const float w = float(m_width), h = float(m_height);
    // Quad corners in strip order: top-left, bottom-left, top-right, bottom-right, with y falling
    // by h below the glyph top y0; texCoords follow the same order.
    float corners[8] = {x0, y0, x0, y0 - h, x0 + w, y0, x0 + w, y0 - h};
    const CGlyphAtlas::Region& r = m_region;
    const float texCoords[8] = {r.u0, r.v0, r.u0, r.v1, r.u1, r.v0, r.u1, r.v1};
    GetGlyphDrawFunctions().texture(r.texture, corners, texCoords, info);
    return m_advance;
  }

 private:
  const CTextureFont& m_font;
  CGlyphAtlas* m_pAtlas;
  FTPoint m_advance;
  int m_width = 0, m_height = 0, m_cornerX = 0, m_cornerY = 0;
  std::vector<std::uint8_t> m_coverage;
  CGlyphAtlas::Region m_region;
};

}  // namespace

CTextureFont::CTextureFont(const char* path) : FTFont(path) {
  // Unhinted like the extractor's meshes, so letters and their edges line up.
  GlyphLoadFlags(FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
}

CTextureFont::~CTextureFont() = default;

bool CTextureFont::FaceSize(const unsigned int size, const unsigned int res) {
  // Same size and resolution with an atlas already chosen: FTFont is not asked again, so existing
  // glyphs and their atlas places are kept.
  if (m_pAtlas && size == m_size && res == m_res) return true;
  if (!FTFont::FaceSize(size, res)) return false;
  m_size = size;
  m_res = res;
  // One atlas per key size × 10000 + res; e.g. size 48 at 72 dpi gives key 480072.
  std::unique_ptr<CGlyphAtlas>& atlas = m_atlases[size * 10000u + res];
  if (!atlas) atlas = std::make_unique<CGlyphAtlas>();
  m_pAtlas = atlas.get();
  return true;
}

FTGlyph* CTextureFont::MakeGlyph(FT_GlyphSlot slot) { return new CTextureGlyph(slot, *this, m_pAtlas); }
