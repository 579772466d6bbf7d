#pragma once
// The four corners of a textured quad as one triangle strip: bottom-left, bottom-right, top-left,
// top-right, in GL coordinates of the target (y up), each with its texture coordinate.

#include <array>
#include <vector>

#include "AffineTransform.h"

struct TextureQuad {
  std::array<float, 8> positions;
  std::array<float, 8> texCoords;

  // Rectangle (x, y, w, h) with y measured down from the top of a target targetHeight high,
  // texture coordinates (s0, t0) at its bottom-left to (s1, t1) at its top-right.
  static TextureQuad FromTop(float x, float y, float w, float h, float targetHeight, float s0,
                             float t0, float s1, float t1);
  static TextureQuad FromTop(float x, float y, float w, float h, float targetHeight, float maxS,
                             float maxT) {
    return FromTop(x, y, w, h, targetHeight, 0.0f, 0.0f, maxS, maxT);
  }

  // Maps every corner through the transform, when there is one.
  void Transform(const AFFINE_TRANSFORM* transform);
  // Through the current program and the texture bound on unit 0.
  void Draw() const;
};

// Many quads as separate triangles, drawn in one call.
struct TextureQuadBatch {
  std::vector<float> positions;
  std::vector<float> texCoords;

  void Add(const TextureQuad& quad);
  // Through the current program and the texture bound on unit 0.
  void Draw() const;
};
