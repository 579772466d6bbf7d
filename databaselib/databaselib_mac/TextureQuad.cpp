/*
 * Builds textured quads in GL coordinates and draws them through the current program, one strip
 * per TextureQuad or one triangle list for a whole batch. Transform must run before Add, since Add
 * copies the positions as they are then.
 */
#include "TextureQuad.h"

#include <epoxy/gl.h>

#include "GLState.h"

TextureQuad TextureQuad::FromTop(float x, float y, float w, float h, float targetHeight, float s0,
                                 float t0, float s1, float t1) {
  // Flips y from top-down to GL's bottom-up: a rect 20 high at y 10 in a target 100 high spans 70
  // to 90.
  const float yGL = targetHeight - y - h;
  return {{x, yGL, x + w, yGL, x, yGL + h, x + w, yGL + h}, {s0, t0, s1, t0, s0, t1, s1, t1}};
}

void TextureQuad::Transform(const AFFINE_TRANSFORM* transform) {
  if (!transform) return;
  for (size_t i = 0; i < positions.size(); i += 2) {
    const skpoint p = AffineApplyToPoint({positions[i], positions[i + 1]}, *transform);
    positions[i] = p.x;
    positions[i + 1] = p.y;
  }
}

void TextureQuad::Draw() const { scene::gl::drawArrays(GL_TRIANGLE_STRIP, positions, texCoords); }

void TextureQuadBatch::Add(const TextureQuad& quad) {
  // The strip's corners 0 1 2 3 as the triangles 0 1 2 and 2 1 3.
  for (int corner : {0, 1, 2, 2, 1, 3}) {
    positions.insert(positions.end(), {quad.positions[2 * corner], quad.positions[2 * corner + 1]});
    texCoords.insert(texCoords.end(), {quad.texCoords[2 * corner], quad.texCoords[2 * corner + 1]});
  }
}

void TextureQuadBatch::Draw() const {
  // An empty batch issues no draw call.
  if (!positions.empty()) scene::gl::drawArrays(GL_TRIANGLES, positions, texCoords);
}
