#pragma once
// A picture file decoded for an image layer, in the layers' form: width x height pixels of R, G,
// B, A, colour premultiplied by alpha, bottom row first. Made on any thread, placed on the main one.

#include <cstdint>
#include <vector>

struct ImportedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
