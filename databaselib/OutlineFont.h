#pragma once
// Outlined edges: each glyph's contours, curves flattened in fixed steps, every point with the
// vector that moves it by the font's outset onto the border of the outset filled glyph (the
// miter of its two edges' outward normals). Rendering hands each contour to the outline drawing
// function and issues no GL call.

#include <FTGL/ftgl.h>

#include "GlyphDraw.h"

class COutlineFont : public FTFont {
 public:
  explicit COutlineFont(const char* path);

  using FTFont::Outset;
  void Outset(float outset) override { m_outset = outset; }
  float GetOutset() const { return m_outset; }

  void SetDrawInfo(GLYPH_DRAW_INFO* info) { m_pDrawInfo = info; }
  GLYPH_DRAW_INFO* DrawInfo() const { return m_pDrawInfo; }

 protected:
  FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;

 private:
  float m_outset = 0;
  GLYPH_DRAW_INFO* m_pDrawInfo = nullptr;
};
