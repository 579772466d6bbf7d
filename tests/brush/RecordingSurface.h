#pragma once
// A surface that keeps every dab it is given and answers colour samples with a fixed colour.

#include <vector>

#include "Surface.h"

namespace brushtest {

struct RecordedDab {
  float x, y, radius, r, g, b, opaque, hardness, eraser_target_alpha, ratio, angle;
};

class RecordingSurface : public corvel::Surface {
 public:
  bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque,
                float hardness, float eraser_target_alpha, float ratio, float angle) override {
    dabs.push_back(
        RecordedDab{x, y, radius, r, g, b, opaque, hardness, eraser_target_alpha, ratio, angle});
    return painted;
  }
  void get_color(float, float, float, float* r, float* g, float* b, float* a) override {
    *r = sample[0];
    *g = sample[1];
    *b = sample[2];
    *a = sample[3];
  }

  std::vector<RecordedDab> dabs;
  bool painted = true;  // what draw_dab reports
  float sample[4] = {0.0f, 1.0f, 0.0f, 0.0f};
};

}  // namespace brushtest
