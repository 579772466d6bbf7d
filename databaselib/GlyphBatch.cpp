#include "GlyphBatch.h"

#include <epoxy/gl.h>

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

using ProgramHandle = std::shared_ptr<scene::Program>;

void releaseProgram(void* object) { delete static_cast<ProgramHandle*>(object); }

// The current canvas's batch program for a style; null when it does not link.
ProgramHandle batchProgram(int style) {
  const bool relief = style == 11;
  const int id = relief ? kBatchProgram11 : kBatchProgram0;
  CSKContextInfo& registry = *CSKContextInfo::GetInstance();
  void* found = registry.FindObject(id);
  if (!found) {
    ProgramHandle program = scene::Program::fromFiles("textbatch.vsh", relief ? "textbatch11.fsh" : "textbatch0.fsh");
    program->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
    program->bindAttribute(scene::kAttribNameTexCoord, scene::kAttribTexCoords);
    program->bindAttribute(scene::kAttribNameColor, scene::kAttribColor);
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

void CGlyphBatch::addVertex(float x, float y, float u, float v, const std::array<float, 4>& colour) {
  m_positions.insert(m_positions.end(), {x, y});
  m_texCoords.insert(m_texCoords.end(), {u, v});
  m_colours.insert(m_colours.end(), colour.begin(), colour.end());
}

void CGlyphBatch::Flush() {
  if (!IsGathering() || m_positions.empty()) return;
  m_program->use();
  m_program->setBuiltinUniforms();
  scene::gl::bindTexture2D(m_texture);
  scene::gl::drawArrays(GL_TRIANGLES, m_positions, m_texCoords, m_colours);
  scene::gl::bindTexture2D(0);
  m_positions.clear();
  m_texCoords.clear();
  m_colours.clear();
  m_texture = 0;
}

void CGlyphBatch::addTexture(unsigned texture, float* corners, const float* texCoords, GLYPH_DRAW_INFO* info) {
  CGlyphBatch& batch = *g_gathering;
  // The registry gains what the glyph-by-glyph drawing would have made.
  InitTextStylePrograms();
  if (batch.m_texture != 0 && batch.m_texture != texture) batch.Flush();
  batch.m_texture = texture;
  MapGlyphQuad(corners, info);
  const std::array<float, 4> colour = GlyphStraightColour(info->colour);
  // The strip's two triangles in the order the driver splits a strip into.
  for (int corner : {0, 1, 2, 2, 1, 3}) {
    batch.addVertex(corners[corner * 2], corners[corner * 2 + 1], texCoords[corner * 2],
                    texCoords[corner * 2 + 1], colour);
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
  batch.m_mapped.resize(std::size_t(count) * 2);
  MapGlyphPoints(x, y, count, info->transform, batch.m_mapped.data());
  const std::array<float, 4> colour = GlyphStraightColour(info->colour);
  for (int i = 0; i < count; ++i) {
    batch.addVertex(batch.m_mapped[std::size_t(i) * 2], batch.m_mapped[std::size_t(i) * 2 + 1], kNoTexture,
                    kNoTexture, colour);
  }
}

void CGlyphBatch::addOutline(const float* x, const float* y, int count, bool closed, GLYPH_DRAW_INFO* info) {
  g_gathering->Flush();
  DrawGlyphOutline(x, y, count, closed, info);
}
