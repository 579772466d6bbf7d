#pragma once
// 4×4 float matrix, column-major as GL takes it (no transpose on upload).

#include <array>

namespace scene {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 identity() { return {}; }
  static Mat4 ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
  static Mat4 translation(float x, float y, float z = 0);
  static Mat4 scaling(float x, float y, float z = 1);

  float operator()(int row, int column) const { return m[column * 4 + row]; }
  const float* data() const { return m.data(); }

  friend Mat4 operator*(const Mat4& a, const Mat4& b);
  friend bool operator==(const Mat4&, const Mat4&) = default;
};

}  // namespace scene
