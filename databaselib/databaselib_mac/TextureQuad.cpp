#include "TextureQuad.h"

#include <epoxy/gl.h>

#include "GLState.h"

TextureQuad TextureQuad::FromTop(float x, float y, float w, float h, float targetHeight, float s0,
                                 float t0, float s1, float t1) {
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
