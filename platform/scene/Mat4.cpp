/*
 * Builds column-major 4×4 matrices: orthographic projection, translation and scaling, plus their
 * product.
 */
#include "Mat4.h"

namespace scene {

Mat4 Mat4::ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
  Mat4 r;
  r.m[0] = 2 / (right - left);
  r.m[5] = 2 / (top - bottom);
  r.m[10] = -2 / (farZ - nearZ);
  // Column-major, so indices 12 to 14 hold the translation. In ortho(0, 480, 0, 320, −1, 1), m[0]
  // = 2/480 and m[12] = −1, so x = 480 maps to 1.
  r.m[12] = -(right + left) / (right - left);
  r.m[13] = -(top + bottom) / (top - bottom);
  r.m[14] = -(farZ + nearZ) / (farZ - nearZ);
  return r;
}

Mat4 Mat4::translation(float x, float y, float z) {
  Mat4 r;
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

Mat4 Mat4::scaling(float x, float y, float z) {
  Mat4 r;
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      // Element (row, col) is row of a times column of b, so b acts first on a point.
      for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
      r.m[col * 4 + row] = sum;
    }
  }
  return r;
}

}  // namespace scene
