#pragma once
// A picture handed between the focus engine, its main-thread drain and the result view: shared,
// never written once made, so either thread may hold it while the other replaces its own.

#include <cstdint>
#include <memory>
#include <vector>

struct FocusImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, colour premultiplied by alpha, top row first, packed

  std::size_t rowBytes() const { return std::size_t(width) * 4; }
};

using SharedFocusImage = std::shared_ptr<const FocusImage>;
