#pragma once
// Picture files made by the tests themselves.

#include <array>
#include <cstdint>
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

std::vector<std::uint8_t> encode(const std::string& extension, const cv::Mat& bgr);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// What a shell command run in folder writes to the file "out" there, which is then removed; empty
// when it writes nothing. Its exit status is not asked: another program's encoders may fail after
// writing a whole file.
std::vector<std::uint8_t> madeBy(const std::filesystem::path& folder, const std::string& command);

// A JPEG of the picture with an EXIF block carrying the given orientation (1-8).
std::vector<std::uint8_t> jpegWithOrientation(const cv::Mat& bgr, int orientation);

// The JPEG with an EXIF block, as cameras write it, whose second directory holds the thumbnail: a
// JPEG of its own, with its own end-of-image marker. Orientation 1.
std::vector<std::uint8_t> jpegWithExifThumbnail(const std::vector<std::uint8_t>& jpeg,
                                                const std::vector<std::uint8_t>& thumbnail);

// A progressive JPEG of one grey component, every pixel 128, in the given number of scans (2 or
// more): a DC scan, then AC scans that each code every block as empty in runs of up to 32767
// blocks. Valid and small whatever its size.
std::vector<std::uint8_t> progressiveGreyJpeg(std::uint16_t width, std::uint16_t height, int scans);

// A BMP of a palette (R, G, B entries) whose pixels are coded in runs: RLE8 at 8 bits, RLE4 at 4.
// A negative height puts the top row first; coloursUsed, when given, is what the header says of
// the palette's size in place of its own (0: as many as the depth indexes).
std::vector<std::uint8_t> runLengthBmp(int width, int height, int bits,
                                       const std::vector<std::array<std::uint8_t, 3>>& palette,
                                       const std::vector<std::uint8_t>& runs,
                                       std::optional<std::uint32_t> coloursUsed = std::nullopt);

// A PNG header (signature, IHDR, IEND) that claims a size and holds no pixels.
std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t width, std::uint32_t height);

// A linear DNG of a 16-bit picture (CV_16UC3, channels R, G, B). Its camera space is linear
// sRGB under a neutral white balance, so it develops to the colours it holds.
void writeLinearDng(const std::filesystem::path& path, const cv::Mat& rgb16, int orientation);

// A DNG of a 16-bit mosaic (CV_16UC1) behind an RGGB colour filter array, as a camera's sensor
// sees: the raw decoder interpolates its colours.
void writeBayerDng(const std::filesystem::path& path, const cv::Mat& mosaic16);

// How another program may write a TIFF with alpha.
struct TiffAlphaLayout {
  int bits = 8;             // 8 or 16 a sample
  bool associated = false;  // colour stored premultiplied by alpha
  bool tiled = false;       // 16 x 16 tiles, else strips of 5 rows
  bool planes = false;      // each sample in a plane of its own, else interleaved
  int orientation = 1;      // the Orientation tag
  bool grey = false;        // grey (the picture's R) and alpha, else RGB and alpha
  bool orientationAsLong = false;  // the Orientation tag stored as a LONG, as some writers do
};

// A big-endian TIFF, written with libtiff, of a straight RGBA picture (CV_8UC4, channels R, G,
// B, A): RGB or grey with the alpha as an extra sample, deflated.
void writeTiffWithAlpha(const std::filesystem::path& path, const cv::Mat& rgba, const TiffAlphaLayout& layout);

}  // namespace fixtures
