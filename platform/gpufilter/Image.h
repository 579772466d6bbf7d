#pragma once
// Pixels as the filters see them: width × height RGBA bytes, rows one after the other with no
// padding, row 0 first. The bytes are the shader's own: whether colour is premultiplied is the
// caller's business.

#include <cstdint>
#include <vector>

namespace gpufilter {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

}  // namespace gpufilter
