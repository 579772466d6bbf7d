#pragma once
// Draws a text layer's text into a display texture: a wrapped block through FTGL's simple layout,
// or character by character along the cubic Bézier path of the format, with filled edges under
// the letters or outlined edges over them.

#include <string>
#include <vector>

#include "AffineTransform.h"
#include "DocumentRecords.h"
#include "RenderFont.h"

class CDisplayTexture;
class FTFont;

struct CHARACTER_INFO {
  skpoint position;  // layer coordinates
  float angle;       // radians
  std::wstring character;
};

// The format's Bézier points carry the layer offset already; view is x, y, w, h of the canvas
// that the texture holds. bounds (x, y, w, h, canvas coordinates) receives the box of the
// letters drawn, or is left alone for an empty text, which returns −1. Otherwise 0. GL thread,
// with a current canvas in the shared registry. Blending, line width and line smoothing are left
// as found.
int RenderText(CDisplayTexture* texture, const std::string& text, const TEXT_DRAWING_FORMAT* format,
               const int view[4], CRenderFont* font, int* bounds, bool showPath);

// The 1001 samples of the format's path, the last one its end point.
std::vector<skpoint> GetPathSamples(const TEXT_DRAWING_FORMAT* format);
// The places of the characters along the path for an alignment (0 left, 1 centre, 2 right; any
// other places none) and a letter spacing factor, measured with the texture font. 0. No GL.
int GetPathPoints(const TEXT_DRAWING_FORMAT* format, const std::wstring& text,
                  std::vector<CHARACTER_INFO>& out, int align, float spacing, FTFont* textureFont);
// The path's direction at a sample, from its two neighbours.
float GetPathAngle(int index, const std::vector<skpoint>& samples);
