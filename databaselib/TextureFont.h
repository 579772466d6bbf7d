#pragma once
// The letters of a text: glyph coverage rendered by FreeType when a glyph is made (so layout and
// bounding boxes need no GL) and packed into the atlas of the current face size at its first
// render. Rendering hands each glyph's quad to the texture drawing function and issues no GL
// call of its own besides the packing.

#include <FTGL/ftgl.h>

#include <map>
#include <memory>

#include "GlyphAtlas.h"
#include "GlyphDraw.h"

class CTextureFont : public FTFont {
 public:
  explicit CTextureFont(const char* path);
  ~CTextureFont() override;

  using FTFont::FaceSize;
  // Setting the size in force keeps the glyphs (and their atlas places).
  bool FaceSize(const unsigned int size, const unsigned int res = 72) override;

  void SetDrawInfo(GLYPH_DRAW_INFO* info) { m_pDrawInfo = info; }
  GLYPH_DRAW_INFO* DrawInfo() const { return m_pDrawInfo; }

 protected:
  FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;

 private:
  std::map<unsigned, std::unique_ptr<CGlyphAtlas>> m_atlases;
  CGlyphAtlas* m_pAtlas = nullptr;
  unsigned m_size = 0, m_res = 0;
  GLYPH_DRAW_INFO* m_pDrawInfo = nullptr;
};
