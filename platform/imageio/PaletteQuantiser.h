#pragma once
// Reduces straight RGBA to one palette of at most 256 colours for the GIF writer.
//
// A picture whose distinct opaque colours (plus one transparent entry when it has transparent
// pixels) fit the palette keeps them exactly. Any other is reduced by median cut over a
// 6-bit-per-channel histogram and drawn with Floyd–Steinberg error diffusion; the nearest palette
// colour of each diffused value comes from a table filled as colours are met.

#include <array>
#include <cstdint>
#include <vector>

#include "ImageDecoder.h"

namespace imageio::detail {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;                  // one a pixel, top row first
  std::vector<std::array<std::uint8_t, 3>> palette;   // R, G, B; 1 to 256 entries
  int transparentIndex = -1;                          // -1 when no pixel is transparent
};

// Pixels with alpha below this are transparent; the others count as opaque.
inline constexpr int kOpaqueAlpha = 128;

IndexedImage quantise(const Image& image);

}  // namespace imageio::detail
