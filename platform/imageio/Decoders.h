#pragma once
// Internals of the image decoder: the size check, the two decoding routes and the conversion of
// what they give to RGBA.

#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <span>

#include "ImageDecoder.h"

namespace imageio::detail {

struct PixelSize {
  std::uint64_t width = 0, height = 0;
};

// The size a file declares in its header, read without decoding, for every format the codecs
// decode; nullopt for any other data or a header cut short.
std::optional<PixelSize> headerSize(std::span<const std::uint8_t> bytes);

bool withinPixelCap(std::uint64_t width, std::uint64_t height);

// These may throw (OpenCV errors, memory exhaustion); the public functions turn that into false.

// Decoded pictures are kept as the codecs give them: 1 to 4 channels in OpenCV's order (grey,
// BGR, BGRA), 8 or 16 bits or floating point, within the pixel cap.

// JPEG through the codecs with its EXIF orientation applied, every other format unchanged.
bool decodeWithCodecs(std::span<const std::uint8_t> bytes, cv::Mat& out);

enum class RawResult { Decoded, NotRaw, Failed };
// NotRaw: the camera raw decoder does not know the data, so the codecs may try it.
RawResult decodeRaw(std::span<const std::uint8_t> bytes, cv::Mat& out);

// Writes a decoded picture as 8-bit RGBA rows: 16 bits scaled by 1/257, floating point clamped
// to 0..1, grey spread to R, G and B.
void writeRgba(const cv::Mat& decoded, std::uint8_t* rgba, PixelLayout layout);

}  // namespace imageio::detail
