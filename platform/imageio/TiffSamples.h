#pragma once
// A TIFF's samples as stored, read with libtiff: 8 or 16 bits, in strips or tiles, interleaved or
// in planes. The readers of the pictures the codecs read wrongly or not at all (TiffAlpha.cpp,
// TiffCmyk.cpp) share it.

#include <tiffio.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>

namespace imageio::detail {

struct TiffSamples {
  std::uint32_t width = 0, height = 0;
  int bits = 0;         // 8 or 16
  int kept = 0;         // the first samples of each pixel, read into the picture
  int perPixel = 0;     // samples a pixel holds, those past the kept ones included
  bool planes = false;  // each sample in a plane of its own
  bool tiled = false;
  std::uint32_t blockWidth = 0, blockHeight = 0;  // a tile's, or a strip's (the picture's width)
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  bool rgb = false;  // the first three are R, G and B, kept in OpenCV's order (B, G, R)

  // The picture's channel for the file's sample k.
  int channelOf(int k) const { return rgb && k < 3 ? 2 - k : k; }
};

// The layout of a TIFF of unsigned 8- or 16-bit samples whose first `kept` are to be read; none
// for any other.
std::optional<TiffSamples> tiffSamples(TIFF* tif, int kept);

// Every strip or tile of the kept samples, each copied to its place in a picture of kept
// channels at the file's depth; false when libtiff fails on one.
bool readTiffSamples(TIFF* tif, const TiffSamples& s, cv::Mat& picture);

// Colour divided by alpha (the last channel), rounded; pixels of alpha 0 stay as they are.
void unpremultiply(cv::Mat& picture);

// The file's orientation tag applied: the first row and column as stored become the edges it
// names.
cv::Mat oriented(const cv::Mat& stored, int orientation);

}  // namespace imageio::detail
