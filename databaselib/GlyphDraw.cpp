/*
 * Default glyph drawing, where every call is its own draw: a textured quad through the text-style
 * program, a coloured mesh through a cached program, or an outline through the draw primitives.
 * The point mapping and colour helpers are the ones the batch uses too, so both produce the same
 * pixels, and MapGlyphQuad also grows info->bounds. A global table holds the active functions; a
 * replacement is copied in and null restores the defaults.
 */
#include "GlyphDraw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <vector>

#include "DrawPrimitives.h"
#include "GLState.h"
#include "Program.h"
#include "ProgramCache.h"
#include "TextStylePrograms.h"

namespace {

constexpr GLYPH_DRAW_FUNCTIONS kDrawFunctions{DrawGlyphTexture, DrawGlyphMesh, DrawGlyphOutline};
// SetGlyphDrawFunctions copies into this, so a replacement table need not outlive that call.
GLYPH_DRAW_FUNCTIONS g_functions = kDrawFunctions;

// Extends the bounds by a quad; empty bounds start at its first corner.
void extendBounds(float* bounds, const float* corners) {
  float x0 = bounds[0], y0 = bounds[1], x1 = bounds[0] + bounds[2], y1 = bounds[1] + bounds[3];
  // Example: empty bounds and corners spanning (10, 20) to (18, 30) give {10, 20, 8, 10}; a
  // zero-size quad leaves w = h = 0, so the next quad starts the bounds afresh.
  if (bounds[2] == 0 && bounds[3] == 0) {
    x0 = x1 = corners[0];
    y0 = y1 = corners[1];
  }
  for (int i = 0; i < 4; ++i) {
    x0 = std::min(x0, corners[i * 2]);
    x1 = std::max(x1, corners[i * 2]);
    y0 = std::min(y0, corners[i * 2 + 1]);
    y1 = std::max(y1, corners[i * 2 + 1]);
  }
  bounds[0] = x0;
  bounds[1] = y0;
  bounds[2] = x1 - x0;
  bounds[3] = y1 - y0;
}

void useWithColour(scene::Program& program, const std::array<float, 4>& colour) {
  program.use();
  program.setBuiltinUniforms();
  program.setUniform(program.uniformLocation("u_color"), colour);
}

std::vector<float> mapPoints(const float* x, const float* y, int count, const AFFINE_TRANSFORM& t) {
  std::vector<float> xy(size_t(count) * 2);
  MapGlyphPoints(x, y, count, t, xy.data());
  return xy;
}

}  // namespace

// Red sits in the low byte: 0x80FF0000 gives {0, 0, 1, 0.502}.
std::array<float, 4> GlyphStraightColour(std::uint32_t packed) {
  return {float(packed & 0xff) / 255.0f, float((packed >> 8) & 0xff) / 255.0f,
          float((packed >> 16) & 0xff) / 255.0f, float(packed >> 24) / 255.0f};
}

void MapGlyphQuad(float* corners, GLYPH_DRAW_INFO* info) {
  for (int i = 0; i < 4; ++i) {
    const skpoint p = AffineApplyToPoint({corners[i * 2], corners[i * 2 + 1]}, info->transform);
    corners[i * 2] = p.x;
    corners[i * 2 + 1] = p.y;
  }
  // The bounds grow by the mapped corners, so they are in target pixels.
  extendBounds(info->bounds, corners);
}

void MapGlyphPoints(const float* x, const float* y, int count, const AFFINE_TRANSFORM& transform, float* xy) {
  for (int i = 0; i < count; ++i) {
    const skpoint p = AffineApplyToPoint({x[i], y[i]}, transform);
    xy[size_t(i) * 2] = p.x;
    xy[size_t(i) * 2 + 1] = p.y;
  }
}

void DrawGlyphTexture(unsigned texture, float* corners, const float* texCoords, GLYPH_DRAW_INFO* info) {
  InitTextStylePrograms();
  // A style without a program of its own draws as plain text rather than through whatever
  // program happens to be current.
  std::shared_ptr<scene::Program> program = GetTextStyleProgram(info->textStyle);
  if (!program) program = GetTextStyleProgram(0);
  if (program) useWithColour(*program, GlyphStraightColour(info->colour));

  MapGlyphQuad(corners, info);
  scene::gl::bindTexture2D(texture);
  // Four corners in strip order, eight floats each for positions and texture coordinates, make the
  // quad's two triangles.
  scene::gl::drawArrays(GL_TRIANGLE_STRIP, {corners, 8}, {texCoords, 8});
  scene::gl::bindTexture2D(0);
}

void DrawGlyphMesh(const float* x, const float* y, int count, unsigned mode, GLYPH_DRAW_INFO* info) {
  std::shared_ptr<scene::Program> program = scene::programCache().get("ShaderPosition_uColor");
  // An empty mesh or a missing cached program draws nothing; mode goes to GL as given, so strips
  // and fans draw as well as triangle lists.
  if (!program || count <= 0) return;
  useWithColour(*program, GlyphStraightColour(info->colour));
  const std::vector<float> xy = mapPoints(x, y, count, info->transform);
  scene::gl::drawArrays(mode, xy);
}

void DrawGlyphOutline(const float* x, const float* y, int count, bool closed, GLYPH_DRAW_INFO* info) {
  if (count <= 0) return;
  const std::vector<float> xy = mapPoints(x, y, count, info->transform);
  std::vector<scene::Point> points(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) points[size_t(i)] = {xy[size_t(i) * 2], xy[size_t(i) * 2 + 1]};
  const std::uint32_t c = info->colour;
  // The packed bytes pass over unconverted, red from the low byte as GlyphStraightColour reads it.
  scene::draw::setColor(scene::Color4B{std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16),
                                       std::uint8_t(c >> 24)});
  scene::draw::setPointSize(1);
  scene::draw::points(points);
  scene::draw::poly(points, closed);
}

const GLYPH_DRAW_FUNCTIONS& GetGlyphDrawFunctions() { return g_functions; }

void SetGlyphDrawFunctions(const GLYPH_DRAW_FUNCTIONS* functions) {
  g_functions = functions ? *functions : kDrawFunctions;
}
