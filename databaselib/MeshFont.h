#pragma once
// Filled edges: FTGL's triangle extractor tessellates each glyph, outset by the font's outset.
// Its vertex list, read as a strip without the degenerate triangles and the repeats of the
// previous triangle, covers the glyph once; those triangles go to the mesh drawing function, so
// a translucent edge blends every pixel once. The extractor tessellates anew on every render, so
// the triangles of each text are kept until the size or the outset changes. No GL call of its own.

#include <FTGL/ftgl.h>

#include <map>
#include <string>
#include <vector>

#include "GlyphDraw.h"

class CMeshFont {
 public:
  explicit CMeshFont(const char* path) : m_font(path, m_strip) {}

  FTFont& Font() { return m_font; }
  bool FaceSize(unsigned size, unsigned res);
  void Outset(float outset);
  void SetDrawInfo(GLYPH_DRAW_INFO* info) { m_pDrawInfo = info; }
  // Tessellates the text at the pen and hands the triangles over.
  void Render(const wchar_t* text, int length, FTPoint pen);

  // x, y pairs of separate triangles from the extractor's x, y, z vertex list.
  static std::vector<float> StripToTriangles(const std::vector<float>& strip);

 private:
  std::vector<float> m_strip;
  std::map<std::wstring, std::vector<float>> m_triangles;  // at pen (0, 0)
  FTTriangleExtractorFont m_font;
  GLYPH_DRAW_INFO* m_pDrawInfo = nullptr;
};
