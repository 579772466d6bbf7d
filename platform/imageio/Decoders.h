#pragma once
// Internals of the image decoder: the size check, the two decoding routes and the conversion of
// what they give to RGBA.

#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ImageDecoder.h"

namespace imageio::detail {

struct PixelSize {
  std::uint64_t width = 0, height = 0;
  // What one decoded pixel takes at the file's own depth and channels, as the codecs keep it
  // (an upper bound where the header leaves it open).
  std::uint64_t bytesPerPixel = 4;
};

// Largest decoded picture accepted, at the file's own depth, before it becomes RGBA.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 30;

// The codecs' own limit on either side (OPENCV_IO_MAX_IMAGE_WIDTH and _HEIGHT, read when the
// library loads). They refuse a larger side by throwing, after some formats (EXR, PFM, Radiance,
// Sun raster) were copied to a temporary file, which then stays behind.
inline constexpr std::uint64_t kMaxCodecSide = std::uint64_t{1} << 20;

class HeaderSource;

// The size a file declares in its header, read without decoding, for every format the codecs
// decode; nullopt for any other data, a header cut short, one past what may be read of the file
// (HeaderSource), or one the codec could read another way (a size tag given twice, an attribute
// claiming more bytes than the file holds). why: the reason for nullopt when it is more than
// "not a picture", else empty.
std::optional<PixelSize> headerSize(HeaderSource& source, std::string* why = nullptr);
// The same of contents in memory, read as if from a file.
std::optional<PixelSize> headerSize(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

bool withinPixelCap(std::uint64_t width, std::uint64_t height);

// Why a declared picture may not be decoded (one line), or empty when it may: the pixel cap, the
// codecs' side limit, the decoded bytes at its own depth, and for PNG what its compressed data can
// hold. bytes: the file's first bytes at least; fileSize: the whole file's.
std::string refusalOf(const PixelSize& size, std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

// These may throw (OpenCV errors, memory exhaustion); the public functions turn that into false.

// Decoded pictures are kept as the codecs give them: 1 to 4 channels in OpenCV's order (grey,
// BGR, BGRA), 8 or 16 bits or floating point, within the pixel cap.

// JPEG through the codecs with its EXIF orientation applied, every other format unchanged.
bool decodeWithCodecs(std::span<const std::uint8_t> bytes, cv::Mat& out);

// A PNG cut down to what the codecs use of it: every critical chunk, and the first intact tRNS
// (transparency) and eXIf (orientation); false, with kept untouched, when that is all it holds.
bool pngWithoutUnusedChunks(std::span<const std::uint8_t> png, std::vector<std::uint8_t>& kept);

// TIFF with alpha: the codecs' reader multiplies straight colour by alpha, so 8-bit RGB with an
// alpha sample is read here with the samples as stored; other TIFFs go to the codecs.
// premultiplied: the file's colour is associated with its alpha, to be divided by it once read.
enum class TiffRoute { Codecs, Decoded, Failed };
TiffRoute decodeTiffWithAlpha(std::span<const std::uint8_t> bytes, cv::Mat& out, bool& premultiplied);

// Colour divided by alpha, rounded, in a picture of four channels (the fourth alpha) of 8 or 16
// bits; pixels of alpha 0 stay as they are.
void unpremultiply(cv::Mat& picture);

enum class RawResult { Decoded, NotRaw, Failed };
// NotRaw: the camera raw decoder does not know the data, so the codecs may try it.
RawResult decodeRaw(std::span<const std::uint8_t> bytes, cv::Mat& out);
// The developed size of a camera raw file, from the metadata the raw decoder reads of it.
RawResult rawHeaderSize(const std::string& path, PixelSize& size);

// Writes a decoded picture as 8-bit RGBA rows: 16 bits scaled by 1/257, floating point clamped
// to 0..1, grey spread to R, G and B.
void writeRgba(const cv::Mat& decoded, std::uint8_t* rgba, PixelLayout layout);
// The same rows from a picture already written as straight RGBA, top row first.
void writeRgba(const Image& image, std::uint8_t* rgba, PixelLayout layout);

}  // namespace imageio::detail
