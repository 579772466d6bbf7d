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
    m_program->setUniform(m_program->uniformLocation("u_color"), GlyphStraightColour(m_letterColour.packed));
  }
  if (m_edgeColour.known) {
    m_program->setUniform(m_program->uniformLocation("u_edgeColor"), GlyphStraightColour(m_edgeColour.packed));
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
    batch.addVertex(corners[corner * 2], corners[corner * 2 + 1], texCoords[corner * 2], texCoords[corner * 2 + 1]);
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
  const std::size_t first = batch.m_positions.size();
  batch.m_positions.resize(first + std::size_t(count) * 2);
  MapGlyphPoints(x, y, count, info->transform, batch.m_positions.data() + first);
  batch.m_texCoords.resize(batch.m_positions.size(), kNoTexture);
}

void CGlyphBatch::addOutline(const float* x, const float* y, int count, bool closed, GLYPH_DRAW_INFO* info) {
  g_gathering->Flush();
  DrawGlyphOutline(x, y, count, closed, info);
}
