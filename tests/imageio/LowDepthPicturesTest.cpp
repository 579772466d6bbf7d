// Pictures of 1, 2 and 4 bits a pixel, of a palette, or of zeros, in one colour and large: their
// files are tiny beside what they decode to, and the header checks judge them by what their
// format stores, not by what they decode to, so each opens at its size and colour.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "PngFiles.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

constexpr int kW = 2400, kH = 1600;

Bytes solidPng(int colourType, int bits, std::uint16_t sample, bool interlaced = false) {
  fixtures::PngLayout layout;
  layout.colourType = colourType;
  layout.bits = bits;
  layout.interlaced = interlaced;
  if (colourType == 3) layout.palette = {{0, 0, 0}, {200, 30, 60}};
  const int samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  return fixtures::pngOf(layout, cv::Mat(kH, kW, CV_16UC(samples), cv::Scalar::all(sample)));
}

void putLe(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// A bottom-up BMP of a palette, the rows as given (each already padded to 4 bytes); compression 1
// is run-length coded 8-bit.
Bytes bmp(int bits, const std::vector<Rgba>& palette, const Bytes& rows, std::uint32_t compression = 0) {
  const std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(palette.size());
  Bytes b = {'B', 'M'};
  putLe(b, offset + std::uint32_t(rows.size()), 4);
  putLe(b, 0, 4);
  putLe(b, offset, 4);
  putLe(b, 40, 4);
  putLe(b, kW, 4);
  putLe(b, kH, 4);
  putLe(b, 1, 2);
  putLe(b, std::uint32_t(bits), 2);
  putLe(b, compression, 4);
  putLe(b, std::uint32_t(rows.size()), 4);
  putLe(b, 2835, 4);
  putLe(b, 2835, 4);
  putLe(b, std::uint32_t(palette.size()), 4);
  putLe(b, 0, 4);
  for (const Rgba& c : palette) b.insert(b.end(), {c[2], c[1], c[0], 0});
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

const std::vector<Rgba> kBmpPalette = {{0, 0, 0, 255}, {10, 120, 230, 255}, {90, 90, 90, 255}, {250, 200, 0, 255}};

Bytes packedBmp(int bits, std::uint8_t fill) {
  const std::size_t rowBytes = (std::size_t(kW) * bits + 31) / 32 * 4;
  return bmp(bits, kBmpPalette, Bytes(rowBytes * kH, fill));
}

// Every row in runs of 255 pixels of entry 3, then the end of the row; the end of the picture.
Bytes runLengthBmp() {
  Bytes rows;
  for (int y = 0; y < kH; ++y) {
    for (int left = kW; left > 0; left -= 255) rows.insert(rows.end(), {std::uint8_t(std::min(left, 255)), 3});
    rows.insert(rows.end(), {0, 0});
  }
  rows.insert(rows.end(), {0, 1});
  return bmp(8, kBmpPalette, rows, 1);
}

// One bit a pixel, every bit set, coded as fax machines code it (Group 4), as scanners write.
Bytes bilevelTiff() {
  test::TempDir dir;
  const fs::path path = dir / "bilevel.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kH);
  std::vector<std::uint8_t> row(kW / 8, 0xFF);
  bool written = true;
  for (int y = 0; y < kH; ++y) written = written && TIFFWriteScanline(tif, row.data(), std::uint32_t(y)) == 1;
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  return written ? Bytes(std::istreambuf_iterator<char>(in), {}) : Bytes{};
}

Bytes netpbm(const std::string& header, std::size_t bytes, std::uint8_t fill) {
  Bytes b(header.begin(), header.end());
  b.insert(b.end(), bytes, fill);
  return b;
}

struct LowDepthPicture {
  const char* name;
  const char* fileName;
  std::function<Bytes()> bytes;
  Rgba colour;
};

void PrintTo(const LowDepthPicture& row, std::ostream* out) { *out << row.name; }

constexpr Rgba kPaletteRed = {200, 30, 60, 255};

const LowDepthPicture kRows[] = {
    {"Png1BitPalette", "a.png", [] { return solidPng(3, 1, 1); }, kPaletteRed},
    {"Png2BitPalette", "a.png", [] { return solidPng(3, 2, 1); }, kPaletteRed},
    {"Png4BitPalette", "a.png", [] { return solidPng(3, 4, 1); }, kPaletteRed},
    {"Png8BitPalette", "a.png", [] { return solidPng(3, 8, 1); }, kPaletteRed},
    {"Png1BitPaletteInterlaced", "a.png", [] { return solidPng(3, 1, 1, true); }, kPaletteRed},
    {"Png1BitGrey", "a.png", [] { return solidPng(0, 1, 1); }, {255, 255, 255, 255}},
    {"Png2BitGrey", "a.png", [] { return solidPng(0, 2, 2); }, {170, 170, 170, 255}},
    {"Png4BitGrey", "a.png", [] { return solidPng(0, 4, 5); }, {85, 85, 85, 255}},
    {"Tiff1BitGroup4", "a.tif", bilevelTiff, {255, 255, 255, 255}},
    {"Bmp1BitPalette", "a.bmp", [] { return packedBmp(1, 0xFF); }, {10, 120, 230, 255}},
    {"Bmp4BitPalette", "a.bmp", [] { return packedBmp(4, 0x33); }, {250, 200, 0, 255}},
    {"Bmp8BitPaletteRunLength", "a.bmp", runLengthBmp, {250, 200, 0, 255}},
    // Zeros deflate close to the format's limit of 1032 to 1: these files are too small for one
    // more sample a pixel than they store.
    {"Png8BitRgbBlack", "a.png", [] { return solidPng(2, 8, 0); }, {0, 0, 0, 255}},
    {"Png8BitGreyAlphaClear", "a.png", [] { return solidPng(4, 8, 0); }, {0, 0, 0, 0}},
    {"Pbm", "a.pbm", [] { return netpbm("P4\n2400 1600\n", std::size_t(kW) / 8 * kH, 0xFF); }, {0, 0, 0, 255}},
};

class LowDepthPictures : public testing::TestWithParam<LowDepthPicture> {};

TEST_P(LowDepthPictures, OpenAtTheirSizeAndColour) {
  const LowDepthPicture& row = GetParam();
  test::TempDir dir;
  const fs::path path = dir / row.fileName;
  const Bytes bytes = row.bytes();
  ASSERT_FALSE(bytes.empty()) << "the encoder failed";
  fixtures::writeBytes(path, bytes);

  int width = 0, height = 0;
  EXPECT_TRUE(imageio::readHeaderSize(path.string(), width, height));
  imageio::Image image;
  imageio::Refusal why;
  ASSERT_TRUE(imageio::readImage(path.string(), image, &why)) << "refused, reason " << int(why.reason);
  EXPECT_EQ(image.width, kW);
  EXPECT_EQ(image.height, kH);
  std::uint32_t colour = 0;
  std::memcpy(&colour, row.colour.data(), 4);
  std::vector<std::uint32_t> pixels(image.rgba.size() / 4);
  std::memcpy(pixels.data(), image.rgba.data(), pixels.size() * 4);
  const auto other = std::find_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p != colour; });
  ASSERT_EQ(other, pixels.end()) << "pixel " << (other - pixels.begin()) << " is " << std::hex << *other;
}

// What the bound is for: a header that declares more rows than its file's data can hold, however
// deep it stores them, is refused before any decoder starts.
TEST(LowDepthPictures, DataTooSmallForTheStoredRowsIsRefusedFromTheHeader) {
  // 16384 x 16384: 1 GiB of 8-bit RGBA rows need 1 MB of data at least, 32 MiB of 1-bit rows 32 KB.
  const struct {
    const char* name;
    std::uint8_t bits, colourType;
    std::size_t fileBytes;
    bool judged;
  } cases[] = {
      {"8-bit RGBA in 256 KiB", 8, 6, 256 * 1024, false},
      {"1-bit palette in 16 KiB", 1, 3, 16 * 1024, false},
      {"1-bit palette in 40 KiB", 1, 3, 40 * 1024, true},
      {"1-bit grey in 40 KiB", 1, 0, 40 * 1024, true},
      // 16384 rows of a filter byte and 2048 bytes: 33570816 bytes, which need 32529 at least.
      {"1-bit grey in a byte less than its rows need", 1, 0, 32528, false},
      {"1-bit grey in just what its rows need", 1, 0, 32529, true},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    Bytes bytes = fixtures::pngHeaderOnly(16384, 16384);
    bytes[24] = c.bits;  // the header's checksum is not judged
    bytes[25] = c.colourType;
    bytes.resize(c.fileBytes);
    fixtures::writeBytes(dir / "claim.png", bytes);
    int width = 0, height = 0;
    EXPECT_EQ(imageio::readHeaderSize((dir / "claim.png").string(), width, height), c.judged) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(ImageDecoder, LowDepthPictures, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<LowDepthPicture>& info) { return std::string(info.param.name); });

}  // namespace
