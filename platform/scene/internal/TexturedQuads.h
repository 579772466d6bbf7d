#pragma once
// Draws textured quads through "ShaderPositionTexture_uColor" with a tint and opacity, in the
// current node space. Used by sprites, nine-slices and labels.

#include <cstdint>
#include <vector>

#include "Geometry.h"

namespace scene {
class Texture2D;
}

namespace scene::detail {

class TexturedQuads {
 public:
  // Corners in node space, texture coordinates (s from the left, t from row 0 at the top).
  void add(Rect area, float s0, float t0, float s1, float t1);
  void clear() { m_positions.clear(); m_texCoords.clear(); }
  bool empty() const { return m_positions.empty(); }
  void draw(Texture2D& texture, Color3B colour, std::uint8_t opacity) const;

  // Tests only: true passes the tint as a uniform, as before it went with the vertices.
  static inline bool s_bTintAsUniform = false;

 private:
  std::vector<float> m_positions, m_texCoords;
  mutable std::vector<float> m_colours;
};

}  // namespace scene::detail
