#pragma once
// What the glyph renderers hand their geometry to. The drawing state goes with each glyph: its
// transform maps glyph space (pixels, y up, pen included) to pixels of the bound render target.
// GL thread only, inside a render target's begin()/end(), with a current canvas in the registry.

#include <array>
#include <cstdint>

#include "AffineTransform.h"

struct GLYPH_DRAW_INFO {
  AFFINE_TRANSFORM transform;
  std::uint32_t colour;  // packed RGBA, red in the low byte
  float bounds[4];       // x, y, w, h of the textured quads drawn so far; w = h = 0 is empty
  int textStyle;
};

// Four corners (x, y pairs) mapped through the state's transform in place; one textured quad as a
// triangle strip through the text-style program of the state (style 0 for a style without one).
void DrawGlyphTexture(unsigned texture, float* corners, const float* texCoords, GLYPH_DRAW_INFO* info);
// A mesh in the state's colour with the kit's "ShaderPosition_uColor".
void DrawGlyphMesh(const float* x, const float* y, int count, unsigned mode, GLYPH_DRAW_INFO* info);
// One contour: its points (size 1) and a polyline through them in the state's colour.
void DrawGlyphOutline(const float* x, const float* y, int count, bool closed, GLYPH_DRAW_INFO* info);

// The steps the drawing functions share with the glyph batch, so both place the same pixels: the
// straight colour of a packed one; a quad's corners mapped in place with the bounds extended by
// them; points mapped into x, y pairs.
std::array<float, 4> GlyphStraightColour(std::uint32_t packed);
void MapGlyphQuad(float* corners, GLYPH_DRAW_INFO* info);
void MapGlyphPoints(const float* x, const float* y, int count, const AFFINE_TRANSFORM& transform, float* xy);

// The functions the glyph renderers call; tests swap in their own to see the geometry.
struct GLYPH_DRAW_FUNCTIONS {
  void (*texture)(unsigned, float*, const float*, GLYPH_DRAW_INFO*);
  void (*mesh)(const float*, const float*, int, unsigned, GLYPH_DRAW_INFO*);
  void (*outline)(const float*, const float*, int, bool, GLYPH_DRAW_INFO*);
};
const GLYPH_DRAW_FUNCTIONS& GetGlyphDrawFunctions();
// Null puts the drawing functions above back.
void SetGlyphDrawFunctions(const GLYPH_DRAW_FUNCTIONS* functions);
