#pragma once
// PNG files of every layout the format has, written with libpng by the tests themselves.

#include <array>
#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace fixtures {

struct PngLayout {
  int colourType = 2;  // 0 grey, 2 colour, 3 palette, 4 grey and alpha, 6 colour and alpha
  int bits = 8;        // 1, 2, 4, 8 or 16 a sample, as the colour type allows
  bool interlaced = false;
  std::vector<std::array<std::uint8_t, 3>> palette;  // colour type 3: R, G, B of each entry
  std::vector<std::uint8_t> paletteAlpha;            // a tRNS chunk: alpha of the first entries
  std::optional<std::array<std::uint16_t, 3>> transparentColour;  // a tRNS chunk: grey (first) or R, G, B
  int exifOrientation = 0;  // an eXIf chunk with this orientation (1-8), none for 0
};

// A PNG of the samples as stored: one channel a sample (CV_16UC1 to CV_16UC4), palette index,
// grey, grey and alpha, R G B, or R G B A, each within the layout's bits.
std::vector<std::uint8_t> pngOf(const PngLayout& layout, const cv::Mat& samples);

}  // namespace fixtures
