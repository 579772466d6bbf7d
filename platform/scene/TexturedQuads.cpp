/*
 * Collects quads into position and texture-coordinate arrays, two triangles each, then draws them
 * all with one texture and one tint in a single call. By default the tint goes with every vertex
 * through the vColor program; with s_bTintAsUniform set it goes as a uniform through the uColor
 * program. A texture without a GL name or a program that is missing or unlinked draws nothing.
 */
#include "internal/TexturedQuads.h"

#include <epoxy/gl.h>

#include <array>

#include "GLState.h"
#include "Program.h"
#include "ProgramCache.h"
#include "Texture2D.h"

namespace scene::detail {

void TexturedQuads::add(Rect area, float s0, float t0, float s1, float t1) {
  // An empty or flipped area adds nothing, so both arrays keep six vertices per quad and stay in
  // step.
  if (area.size.width <= 0 || area.size.height <= 0) return;
  const float x0 = area.minX(), x1 = area.maxX(), y0 = area.minY(), y1 = area.maxY();
  // Two triangles; the top edge (y1) takes t0.
  m_positions.insert(m_positions.end(), {x0, y0, x1, y0, x0, y1, x1, y0, x1, y1, x0, y1});
  m_texCoords.insert(m_texCoords.end(), {s0, t1, s1, t1, s0, t0, s1, t1, s1, t0, s0, t0});
}

void TexturedQuads::draw(Texture2D& texture, Color3B colour, std::uint8_t opacity) const {
  if (m_positions.empty()) return;
  const unsigned name = texture.name();
  if (!name) return;
  // Each channel is scaled from 0–255 to 0–1; for example, colour 255,128,0 at opacity 128 gives
  // about 1, 0.502, 0, 0.502.
  const std::array<float, 4> tint{colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, opacity / 255.0f};
  if (s_bTintAsUniform) {
    const auto program = programCache().get("ShaderPositionTexture_uColor");
    if (!program || !program->isLinked()) return;
    program->use();
    program->setBuiltinUniforms();
    program->setUniform(program->uniformLocation("u_color"), tint);
    gl::bindTexture2D(name);
    gl::drawArrays(GL_TRIANGLES, m_positions, m_texCoords);
    return;
  }
  const auto program = programCache().get("ShaderPositionTexture_vColor");
  if (!program || !program->isLinked()) return;
  program->use();
  program->setBuiltinUniforms();
  gl::bindTexture2D(name);
  std::vector<float>& colours = m_colours;
  colours.clear();
  // Positions hold two floats per vertex, so one quad's 12 floats give 6 copies of the tint, 24
  // floats.
  for (std::size_t v = 0; v < m_positions.size() / 2; ++v) colours.insert(colours.end(), tint.begin(), tint.end());
  gl::drawArrays(GL_TRIANGLES, m_positions, m_texCoords, colours);
}

}  // namespace scene::detail
