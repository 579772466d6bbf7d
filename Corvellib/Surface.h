#pragma once
// Where a brush puts its dabs.

namespace corvel {

class Surface {
 public:
  virtual ~Surface() = default;

  // r, g, b in 0..1; true when the dab counts as painted.
  virtual bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque,
                        float hardness, float eraser_target_alpha, float ratio, float angle) = 0;

  // The average colour (not premultiplied) and alpha under a circle.
  virtual void get_color(float x, float y, float radius, float* r, float* g, float* b,
                         float* a) = 0;
};

}  // namespace corvel
