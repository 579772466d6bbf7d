#pragma once
// One text's glyph geometry gathered and drawn in as few draw calls as its atlas pages allow.
// Drawn glyph by glyph, every letter and every filled edge was a draw of its own with a program
// change between them, and llvmpipe pays for each of those far more than for the pixels. The
// batch keeps the glyphs' order inside one draw (a filled edge still lies under its own letter
// and over the letters before it) and the pixels of the glyph-by-glyph drawing: the same mapped
// corners and the same colour arithmetic, with one colour for the letters and one for the edges
// of a draw (a glyph of another colour starts the next draw). Edge triangles that light no pixel
// centre are left out: most of a small glyph's edge mesh is slivers between centres, and the
// rasteriser pays for each triangle whether it lights a pixel or not.
//
// While a batch gathers it stands in for the default glyph drawing functions. Outlines and meshes
// other than triangle lists are drawn at once, after what was gathered before them. A batch
// gathers nothing when the drawing functions were swapped (tests watching the geometry), when
// its program does not link, or when s_bBatchGlyphs is off. GL thread, inside the render target's
// begin()/end(), with a current canvas in the registry; batches do not nest.

#include <cstdint>
#include <memory>
#include <vector>

#include "GlyphDraw.h"

namespace scene {
class Program;
}

class CGlyphBatch {
 public:
  // Test-only: false keeps the glyph-by-glyph drawing that the batch replaces.
  static inline bool s_bBatchGlyphs = true;

  // textStyle picks the letters' program as the glyph-by-glyph drawing does: 11 relief, anything
  // else plain.
  explicit CGlyphBatch(int textStyle);
  // Draws what was gathered and puts the drawing functions back.
  ~CGlyphBatch();
  CGlyphBatch(const CGlyphBatch&) = delete;
  CGlyphBatch& operator=(const CGlyphBatch&) = delete;

  bool IsGathering() const { return m_program != nullptr; }
  // Draws what was gathered so far.
  void Flush();

 private:
  static void addTexture(unsigned texture, float* corners, const float* texCoords, GLYPH_DRAW_INFO* info);
  static void addMesh(const float* x, const float* y, int count, unsigned mode, GLYPH_DRAW_INFO* info);
  static void addOutline(const float* x, const float* y, int count, bool closed, GLYPH_DRAW_INFO* info);
  struct Colour {
    std::uint32_t packed = 0;
    bool known = false;  // a glyph of this kind was gathered
  };
  void addVertex(float x, float y, float u, float v);
  void useColour(Colour& colour, std::uint32_t packed);

  std::shared_ptr<scene::Program> m_program;
  unsigned m_texture = 0;  // of the letters gathered; 0 while there are none
  Colour m_letterColour, m_edgeColour;
  std::vector<float> m_positions, m_texCoords;
  std::vector<float> m_mapped;
};
