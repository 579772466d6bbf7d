#pragma once
// What each image filter computes, on the CPU in double precision: the reference the GPU filters
// are held against. Pixels are premultiplied RGBA bytes, rows in texture order (row 0 at t = 0).

#include <cstdint>
#include <vector>

#include "ImageFilterInfo.h"

namespace reference {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // premultiplied RGBA
};

// 128 × 128: hues across, a grey ramp down blended in, and rows in bands of 8 with alpha
// 0, 64, 128, 255.
Image MakeFixture();

// The image drawn 1:1 through the algorithm with the record's parameter values.
Image Apply(const _structAlgorithmItem& record, const Image& in);

}  // namespace reference
