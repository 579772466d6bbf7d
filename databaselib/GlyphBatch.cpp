#include "GlyphBatch.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "GLState.h"
#include "Program.h"
#include "SKContextInfo.h"
#include "TextStylePrograms.h"

namespace {

// Registry ids of the batch programs, past the shared ones.
constexpr int kBatchProgram0 = 64;
constexpr int kBatchProgram11 = 65;

// Texture x of the vertices of edge meshes: the batch programs draw them untextured.
constexpr float kNoTexture = -1.0f;

CGlyphBatch* g_gathering = nullptr;

// How far outside a triangle a pixel centre must lie to be surely uncovered: well past the
// rasteriser's snapping of vertices to 1/256 pixel and the float error of the projection.
constexpr double kCoverMargin = 1.0 / 64;

// Whether the rasteriser may light a pixel of the triangle, whose corners are pixels of the
// render target: whether a pixel centre (k + 0.5) lies inside it or within the margin. Most
// triangles of a small glyph's edge mesh are slivers between two pixel centres; skipping those
// leaves the pixels as they are and spares the rasteriser most of the work.
bool mayCoverPixelCentre(const float* t) {
  const double ax = t[0], ay = t[1], bx = t[2], by = t[3], cx = t[4], cy = t[5];
  const long x0 = long(std::ceil(std::min({ax, bx, cx}) - 0.5 - kCoverMargin));
  const long x1 = long(std::floor(std::max({ax, bx, cx}) - 0.5 + kCoverMargin));
  const long y0 = long(std::ceil(std::min({ay, by, cy}) - 0.5 - kCoverMargin));
  const long y1 = long(std::floor(std::max({ay, by, cy}) - 0.5 + kCoverMargin));
  if (x1 < x0 || y1 < y0) return false;
  // Larger triangles are kept without looking: they are few, and this is no place for a rasteriser.
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > 16) return true;
  const double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  const double sign = area < 0 ? -1 : 1;
  const double edges[3][4] = {{ax, ay, bx, by}, {bx, by, cx, cy}, {cx, cy, ax, ay}};
  // A centre lies outside an edge by more than the margin when its cross product with the edge
  // is negative and its square exceeds margin² · length².
  double limits[3];
  for (int e = 0; e < 3; ++e) {
    const double dx = edges[e][2] - edges[e][0], dy = edges[e][3] - edges[e][1];
    limits[e] = kCoverMargin * kCoverMargin * (dx * dx + dy * dy);
  }
  for (long y = y0; y <= y1; ++y) {
    for (long x = x0; x <= x1; ++x) {
      const double px = double(x) + 0.5, py = double(y) + 0.5;
      bool inside = true;
      for (int e = 0; e < 3 && inside; ++e) {
        const double* d = edges[e];
        const double cross = sign * ((d[2] - d[0]) * (py - d[1]) - (d[3] - d[1]) * (px - d[0]));
        inside = cross >= 0 || cross * cross <= limits[e];
      }
      if (inside) return true;
    }
  }
  return false;
}

using ProgramHandle = std::shared_ptr<scene::Program>;

void releaseProgram(void* object) { delete static_cast<ProgramHandle*>(object); }

// The current canvas's batch program for a style; null when it does not link.
ProgramHandle batchProgram(int style) {
  const bool relief = style == 11;
  const int id = relief ? kBatchProgram11 : kBatchProgram0;
  CSKContextInfo& registry = *CSKContextInfo::GetInstance();
  void* found = registry.FindObject(id);
  if (!found) {
    ProgramHandle program =
        scene::Program::fromFiles("textbatch.vsh", relief ? "textbatch11.fsh" : "textbatch0.fsh");
    program->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
    program->bindAttribute(scene::kAttribNameTexCoord, scene::kAttribTexCoords);
    if (program->link()) program->updateUniforms();
    found = new ProgramHandle(std::move(program));
    registry.AddObject(id, found, releaseProgram);
  }
  const ProgramHandle& program = *static_cast<ProgramHandle*>(found);
  return program->isLinked() ? program : nullptr;
}

bool defaultDrawing() {
  const GLYPH_DRAW_FUNCTIONS& f = GetGlyphDrawFunctions();
  return f.texture == DrawGlyphTexture && f.mesh == DrawGlyphMesh && f.outline == DrawGlyphOutline;
}

}  // namespace

CGlyphBatch::CGlyphBatch(int textStyle) {
  if (!s_bBatchGlyphs || g_gathering || !defaultDrawing()) return;
  m_program = batchProgram(textStyle);
  if (!m_program) return;
  static const GLYPH_DRAW_FUNCTIONS gathering{addTexture, addMesh, addOutline};
  SetGlyphDrawFunctions(&gathering);
  g_gathering = this;
}

CGlyphBatch::~CGlyphBatch() {
  if (!IsGathering()) return;
  Flush();
  SetGlyphDrawFunctions(nullptr);
  g_gathering = nullptr;
}

void CGlyphBatch::addVertex(float x, float y, float u, float v) {
  m_positions.push_back(x);
  m_positions.push_back(y);
  m_texCoords.push_back(u);
  m_texCoords.push_back(v);
}

// A colour other than the one the gathered glyphs of its kind have ends the batch.
void CGlyphBatch::useColour(Colour& colour, std::uint32_t packed) {
  if (colour.known && colour.packed != packed) Flush();
  colour = {packed, true};
}

void CGlyphBatch::Flush() {
  if (!IsGathering() || m_positions.empty()) return;
  m_program->use();
  m_program->setBuiltinUniforms();
  if (m_letterColour.known) {
    m_program->setUniform(m_program->uniformLocation("u_color"),
                          GlyphStraightColour(m_letterColour.packed));
  }
  if (m_edgeColour.known) {
    m_program->setUniform(m_program->uniformLocation("u_edgeColor"),
                          GlyphStraightColour(m_edgeColour.packed));
  }
  scene::gl::bindTexture2D(m_texture);
  scene::gl::drawArrays(GL_TRIANGLES, m_positions, m_texCoords);
  scene::gl::bindTexture2D(0);
  m_positions.clear();
  m_texCoords.clear();
  m_texture = 0;
  m_letterColour.known = m_edgeColour.known = false;
}

void CGlyphBatch::addTexture(unsigned texture, float* corners, const float* texCoords, GLYPH_DRAW_INFO* info) {
  CGlyphBatch& batch = *g_gathering;
  // The registry gains what the glyph-by-glyph drawing would have made.
  InitTextStylePrograms();
  if (batch.m_texture != 0 && batch.m_texture != texture) batch.Flush();
  batch.useColour(batch.m_letterColour, info->colour);
  batch.m_texture = texture;
  MapGlyphQuad(corners, info);
  // The strip's two triangles in the order the driver splits a strip into.
  for (int corner : {0, 1, 2, 2, 1, 3}) {
    batch.addVertex(corners[corner * 2], corners[corner * 2 + 1], texCoords[corner * 2],
                    texCoords[corner * 2 + 1]);
  }
}

void CGlyphBatch::addMesh(const float* x, const float* y, int count, unsigned mode, GLYPH_DRAW_INFO* info) {
  CGlyphBatch& batch = *g_gathering;
  if (count <= 0) return;
  if (mode != GL_TRIANGLES) {
    batch.Flush();
    DrawGlyphMesh(x, y, count, mode, info);
    return;
  }
  batch.useColour(batch.m_edgeColour, info->colour);
  batch.m_mapped.resize(std::size_t(count) * 2);
  MapGlyphPoints(x, y, count, info->transform, batch.m_mapped.data());
  for (int i = 0; i + 2 < count; i += 3) {
    const float* t = &batch.m_mapped[std::size_t(i) * 2];
    if (!mayCoverPixelCentre(t)) continue;
    batch.m_positions.insert(batch.m_positions.end(), t, t + 6);
    batch.m_texCoords.insert(batch.m_texCoords.end(), 6, kNoTexture);
  }
}

void CGlyphBatch::addOutline(const float* x, const float* y, int count, bool closed, GLYPH_DRAW_INFO* info) {
  g_gathering->Flush();
  DrawGlyphOutline(x, y, count, closed, info);
}
