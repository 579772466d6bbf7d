/*
 * Tests imageio's decoding entry points: decodeImage on bytes with a file name, readImage and
 * readImageSize on paths, and the detail helpers headerSize, refusalOf, withinPixelCap and
 * decodeWithCodecs. Fixtures are encoded through OpenCV or built by hand (PNG layouts, TIFFs with
 * alpha, oriented JPEGs, text headers), decoded, and compared as 8-bit RGBA with the top row first
 * and four bytes per pixel. The checks cover straight alpha, depth conversion, orientation, the
 * pixel cap, refusals that leave the output untouched, and size-query caching across files and
 * threads. Tests that encode EXR call decodeOnce first.
 */
#include "ImageDecoder.h"
#include "InProcessDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string_view>
#include <thread>

#include "Decoders.h"
#include "ImageFixtures.h"
#include "PngFiles.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixel (x, y) of rgba, which holds width * height * 4 bytes row by row. In a 3-wide image, (1, 1)
// starts at byte (1 * 3 + 1) * 4 = 16. x and y must lie inside the image.
std::array<std::uint8_t, 4> pixelAt(const imageio::Image& image, int x, int y) {
  const std::uint8_t* p = image.rgba.data() + (std::size_t(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

using Rgba = std::array<std::uint8_t, 4>;

// Any decode sets up the codecs, EXR support included, before it reads.
void decodeOnce() {
  // Any successful decode serves; the 1 x 1 PNG's content does not matter.
  imageio::Image image;
  ASSERT_TRUE(imageio::decodeImage(fixtures::encode(".png", cv::Mat(1, 1, CV_8UC3)), "a.png", image));
  // Checked after the decode, so a caller that then encodes .exr through OpenCV runs with the
  // variable set. An ASSERT here returns only from this helper, but its failure is still recorded
  // on the calling test.
  ASSERT_STREQ(std::getenv("OPENCV_IO_ENABLE_OPENEXR"), "1");
}

TEST(ImageDecoder, PngKeepsStraightAlphaAndTopRowFirst) {
  // OpenCV stores BGRA, so {0, 0, 255, 255} is opaque red and each expected RGBA swaps the first
  // and third bytes: {1, 2, 3, 4} reads back as {3, 2, 1, 4}.
  cv::Mat bgra(2, 3, CV_8UC4);
  bgra.at<cv::Vec4b>(0, 0) = {0, 0, 255, 255};    // red
  bgra.at<cv::Vec4b>(0, 1) = {0, 255, 0, 128};    // half-transparent green
  bgra.at<cv::Vec4b>(0, 2) = {10, 20, 30, 0};     // transparent, colour kept
  bgra.at<cv::Vec4b>(1, 0) = {255, 0, 0, 255};    // blue
  bgra.at<cv::Vec4b>(1, 1) = {1, 2, 3, 4};
  bgra.at<cv::Vec4b>(1, 2) = {255, 255, 255, 255};
  imageio::Image image;
  ASSERT_TRUE(imageio::decodeImage(fixtures::encode(".png", bgra), "a.png", image));
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  ASSERT_EQ(image.rgba.size(), 24u);
  EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(image, 1, 0), (Rgba{0, 255, 0, 128}));
  // The fully transparent pixel keeps its colour, so the decoder neither premultiplies nor zeroes
  // it.
  EXPECT_EQ(pixelAt(image, 2, 0), (Rgba{30, 20, 10, 0}));
  EXPECT_EQ(pixelAt(image, 0, 1), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(image, 1, 1), (Rgba{3, 2, 1, 4}));
}

struct PngRow {
  const char* name;
  fixtures::PngLayout layout;
};

// The RGBA a PNG's stored samples stand for: fewer than 8 bits spread over 0..255, 16 bits
// rounded to 8, a palette entry with its alpha, a colour matching the transparent one clear.
Rgba storedRgba(const fixtures::PngLayout& layout, const cv::Mat& samples, int x, int y) {
  // samples holds one 16-bit value per channel whatever the PNG depth; x * channels steps to the
  // pixel in row y.
  const std::uint16_t* s = samples.ptr<std::uint16_t>(y) + x * samples.channels();
  auto eight = [&](std::uint16_t v) {
    // Worked values: at 2 bits, v = 2 gives 2 * 255 / 3 = 170. At 16 bits, v = 32896 gives 32896 /
    // 257 = 128. At 8 bits the divisor is 255, so v is unchanged.
    return std::uint8_t(layout.bits == 16 ? std::lround(v / 257.0) : v * 255 / ((1 << layout.bits) - 1));
  };
  switch (layout.colourType) {
    case 3: {
      // For a palette, s[0] is the index. Entries past the end of paletteAlpha are opaque.
      const auto& c = layout.palette[s[0]];
      return {c[0], c[1], c[2], s[0] < layout.paletteAlpha.size() ? layout.paletteAlpha[s[0]] : std::uint8_t(255)};
    }
    case 0: return {eight(s[0]), eight(s[0]), eight(s[0]), 255};
    case 4: return {eight(s[0]), eight(s[0]), eight(s[0]), eight(s[1])};
    case 6: return {eight(s[0]), eight(s[1]), eight(s[2]), eight(s[3])};
    default: {
      const auto& clear = layout.transparentColour;
      // Colour type 2 only. A pixel is clear when all three stored samples equal
      // transparentColour, compared at the stored depth before scaling.
      const bool isClear = clear && (*clear)[0] == s[0] && (*clear)[1] == s[1] && (*clear)[2] == s[2];
      return {eight(s[0]), eight(s[1]), eight(s[2]), std::uint8_t(isClear ? 0 : 255)};
    }
  }
}

// Palette colours wrap modulo 256 through the uint8_t casts. The first transparentEntries get
// alpha rising from 0: three of them get 0, 85 and 170.
fixtures::PngLayout paletted(int bits, int entries, int transparentEntries, bool interlaced = false) {
  fixtures::PngLayout layout{.colourType = 3, .bits = bits, .interlaced = interlaced};
  for (int i = 0; i < entries; ++i) {
    layout.palette.push_back({std::uint8_t(37 * i + 5), std::uint8_t(255 - 11 * i), std::uint8_t(90 + 53 * i)});
  }
  for (int i = 0; i < transparentEntries; ++i) layout.paletteAlpha.push_back(std::uint8_t(i * 255 / transparentEntries));
  return layout;
}

// Every layout of the format reads as the picture it stores, and an eXIf orientation is not
// applied.
TEST(ImageDecoder, PngOfEveryLayoutReadsAsStored) {
  // The 16-bit clear colour is the 8-bit one times 257 (200 * 257 = 51400), so both depths mark
  // the same colour.
  const std::array<std::uint16_t, 3> clearColour8{200, 10, 99}, clearColour16{51400, 2570, 25443};
  const PngRow rows[] = {
      {"grey, 1 bit", {.colourType = 0, .bits = 1}},
      {"grey, 2 bits, interlaced", {.colourType = 0, .bits = 2, .interlaced = true}},
      {"grey, 4 bits", {.colourType = 0, .bits = 4}},
      {"grey, 8 bits", {.colourType = 0, .bits = 8}},
      {"grey, 16 bits, interlaced", {.colourType = 0, .bits = 16, .interlaced = true}},
      {"grey and alpha", {.colourType = 4, .bits = 8}},
      {"grey and alpha, 16 bits", {.colourType = 4, .bits = 16}},
      {"colour, interlaced", {.colourType = 2, .bits = 8, .interlaced = true}},
      {"colour, 16 bits", {.colourType = 2, .bits = 16}},
      {"colour with a transparent colour", {.colourType = 2, .bits = 8, .transparentColour = clearColour8}},
      {"colour with a transparent colour, 16 bits",
       {.colourType = 2, .bits = 16, .interlaced = true, .transparentColour = clearColour16}},
      {"colour and alpha", {.colourType = 6, .bits = 8}},
      {"colour and alpha, 16 bits, interlaced", {.colourType = 6, .bits = 16, .interlaced = true}},
      {"palette, 1 bit", paletted(1, 2, 0)},
      {"palette, 2 bits, with transparency", paletted(2, 4, 3)},
      {"palette, 4 bits, interlaced", paletted(4, 16, 0, true)},
      {"palette, 8 bits, with transparency, interlaced", paletted(8, 200, 77, true)},
      {"colour turned by its eXIf", {.colourType = 2, .bits = 8, .exifOrientation = 6}},
  };
  for (const PngRow& row : rows) {
    SCOPED_TRACE(row.name);
    const fixtures::PngLayout& layout = row.layout;
    // Samples per pixel for the colour type; grey (0) and palette (3) hold one.
    const int channels = layout.colourType == 4 ? 2 : layout.colourType == 6 ? 4 : layout.colourType == 2 ? 3 : 1;
    cv::Mat samples(7, 13, CV_16UC(channels));
    // randu's upper bound is exclusive, so palette indices stay below the palette size and other
    // samples below 2^bits.
    cv::randu(samples, 0, layout.colourType == 3 ? int(layout.palette.size()) : 1 << layout.bits);
    if (layout.transparentColour) {
      const auto& c = *layout.transparentColour;
      // Plants the clear colour at x = 0, 3, 6, 9, 12 in rows 0, 3, 6, 2, 5, so each such row has
      // clear pixels. It reads three channels, which holds because only colour type 2 rows set
      // transparentColour.
      for (int x = 0; x < samples.cols; x += 3) samples.at<cv::Vec<std::uint16_t, 3>>(x % 7, x) = {c[0], c[1], c[2]};
    }
    imageio::Image image;
    // Every row, the eXIf one included, must come back 13 x 7 with the stored pixels unturned.
    ASSERT_TRUE(imageio::decodeImage(fixtures::pngOf(layout, samples), "a.png", image));
    ASSERT_EQ(image.width, 13);
    ASSERT_EQ(image.height, 7);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(pixelAt(image, x, y), storedRgba(layout, samples, x, y)) << x << ", " << y;
  }
}

TEST(ImageDecoder, WritesIntoCallerMemoryInTheAskedLayout) {
  cv::Mat bgra(2, 1, CV_8UC4);
  bgra.at<cv::Vec4b>(0, 0) = {0, 0, 255, 128};    // top: half-transparent red
  bgra.at<cv::Vec4b>(1, 0) = {50, 100, 200, 255};  // bottom: opaque
  test::TempDir dir;
  // Going through a file exercises readImage with an allocator callback and a PixelLayout.
  const std::string path = dir / "two.png";
  fixtures::writeBytes(path, fixtures::encode(".png", bgra));

  struct Case {
    imageio::PixelLayout layout;
    Bytes expected;
  };
  // bottomRowFirst swaps the two 4-byte rows. premultiplied scales colour by alpha: red 255 at
  // alpha 128 becomes 255 * 128 / 255 = 128, and the opaque pixel is unchanged.
  const Case cases[] = {
      {{}, {255, 0, 0, 128, 200, 100, 50, 255}},
      {{.bottomRowFirst = true}, {200, 100, 50, 255, 255, 0, 0, 128}},
      {{.premultiplied = true}, {128, 0, 0, 128, 200, 100, 50, 255}},
      {{.bottomRowFirst = true, .premultiplied = true}, {200, 100, 50, 255, 128, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    // Filled with 0xAB, so any byte the decoder did not write fails the comparison.
    Bytes memory(8, 0xAB);
    int askedWidth = 0, askedHeight = 0;
    // The callback gets the size and returns where width * height * 4 bytes go; here 1 x 2 needs
    // exactly the 8 bytes.
    ASSERT_TRUE(imageio::readImage(path, [&](int width, int height) {
      askedWidth = width;
      askedHeight = height;
      return memory.data();
    }, c.layout));
    EXPECT_EQ(askedWidth, 1);
    EXPECT_EQ(askedHeight, 2);
    EXPECT_EQ(memory, c.expected);
  }
  // A null buffer from the callback makes the read fail.
  EXPECT_FALSE(imageio::readImage(path, [](int, int) -> std::uint8_t* { return nullptr; }));
  bool asked = false;
  // For a missing file the read fails before the callback is ever asked for memory.
  EXPECT_FALSE(imageio::readImage(dir / "missing.png", [&](int, int) -> std::uint8_t* {
    asked = true;
    return nullptr;
  }));
  EXPECT_FALSE(asked);
}

TEST(ImageDecoder, ConvertsDepthsAndChannelsToEightBitRgba) {
  struct Case {
    const char* name;
    const char* extension;
    cv::Mat pixel;
    Rgba expected;
  };
  // Scalars are BGR(A). (65535, 32896, 0) is blue 65535, green 32896 and red 0, read as {0, 128,
  // 255, 255} since 32896 / 257 = 128. The name "x" has no extension, so these must decode from
  // the bytes alone.
  const Case cases[] = {
      {"16-bit colour", ".png", cv::Mat(1, 1, CV_16UC3, cv::Scalar(65535, 32896, 0)), {0, 128, 255, 255}},
      {"16-bit colour and alpha", ".png", cv::Mat(1, 1, CV_16UC4, cv::Scalar(0, 0, 65535, 32896)),
       {255, 0, 0, 128}},
      {"grey", ".png", cv::Mat(1, 1, CV_8UC1, cv::Scalar(77)), {77, 77, 77, 255}},
      {"16-bit grey", ".tiff", cv::Mat(1, 1, CV_16UC1, cv::Scalar(257 * 9)), {9, 9, 9, 255}},
      {"grey JPEG", ".jpg", cv::Mat(8, 8, CV_8UC1, cv::Scalar(200)), {200, 200, 200, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imageio::Image image;
    ASSERT_TRUE(imageio::decodeImage(fixtures::encode(c.extension, c.pixel), "x", image));
    EXPECT_EQ(pixelAt(image, 0, 0), c.expected);
  }
}

TEST(ImageDecoder, ExrIsClampedToUnitRange) {
  // Encoding the .exr fixture needs the codec setup done first.
  decodeOnce();
  cv::Mat hdr(1, 3, CV_32FC3);
  // Channels are B, G, R. The first pixel's red 0.25 reads 0.25 * 255 = 63.75 and is expected as
  // 64, and blue -0.5 clamps to 0. A value of 0.5 gives 127.5, expected as 128. A value of 40
  // clamps to 255.
  hdr.at<cv::Vec3f>(0, 0) = {-0.5f, 0.0f, 0.25f};
  hdr.at<cv::Vec3f>(0, 1) = {0.5f, 0.5f, 0.5f};
  hdr.at<cv::Vec3f>(0, 2) = {2.0f, 1.0f, 40.0f};
  imageio::Image image;
  ASSERT_TRUE(imageio::decodeImage(fixtures::encode(".exr", hdr), "a.exr", image));
  EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{64, 0, 0, 255}));
  EXPECT_EQ(pixelAt(image, 1, 0), (Rgba{128, 128, 128, 255}));
  EXPECT_EQ(pixelAt(image, 2, 0), (Rgba{255, 255, 255, 255}));
}

// The orientation is applied once: red marks where the picture's left half ends up.
TEST(ImageDecoder, JpegExifOrientationIsApplied) {
  // A 40 x 20 picture, blue in BGR, with its left 20 x 20 square red.
  cv::Mat bgr(20, 40, CV_8UC3, cv::Scalar(255, 0, 0));
  bgr(cv::Rect(0, 0, 20, 20)).setTo(cv::Scalar(0, 0, 255));
  struct Case {
    int orientation, width, height;
    cv::Point red, blue;
  };
  // Each case gives the shown size and one point where red and one where blue should land.
  // Orientation 3 turns the picture half way, so red moves right. Orientations 6 and 8 make it 20
  // wide and 40 tall, with red at the top or the bottom.
  const Case cases[] = {
      {1, 40, 20, {5, 10}, {35, 10}},
      {3, 40, 20, {35, 10}, {5, 10}},
      {6, 20, 40, {10, 5}, {10, 35}},
      {8, 20, 40, {10, 35}, {10, 5}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const std::string path = dir / ("o" + std::to_string(c.orientation) + ".jpg");
    fixtures::writeBytes(path, fixtures::jpegWithOrientation(bgr, c.orientation));
    int width = 0, height = 0;
    // The size query must report the turned size as well, not the stored 40 x 20.
    ASSERT_TRUE(imageio::readImageSize(path, width, height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    imageio::Image image;
    ASSERT_TRUE(imageio::readImage(path, image));
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    const Rgba red = pixelAt(image, c.red.x, c.red.y), blue = pixelAt(image, c.blue.x, c.blue.y);
    // Thresholds rather than exact bytes, since JPEG is lossy.
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 50);
    EXPECT_GT(blue[2], 200);
    EXPECT_LT(blue[0], 50);
  }
}

struct TiffAlphaRow {
  std::string name;
  fixtures::TiffAlphaLayout layout;
};

// Lets gtest print a row by its name in messages instead of as raw bytes.
void PrintTo(const TiffAlphaRow& row, std::ostream* os) { *os << row.name; }

class TiffWithAlpha : public testing::TestWithParam<TiffAlphaRow> {};

// The picture shown for a stored one under a TIFF orientation (1-8): where each stored pixel goes
// when the stored first row and column become the edges the tag names.
cv::Mat shownAs(const cv::Mat& stored, int orientation) {
  const int w = stored.cols, h = stored.rows;
  // Orientations 5 to 8 swap the axes, giving w rows of h columns.
  cv::Mat shown = orientation >= 5 ? cv::Mat(w, h, stored.type()) : cv::Mat(h, w, stored.type());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // cv::Point is (column, row). For orientation 6 and a stored 37 x 23 picture, stored (x, y)
      // goes to column 22 - y, row x, so the stored top row becomes the right column. Any value
      // outside 2-8 leaves the pixel in place.
      const cv::Point to = orientation == 2   ? cv::Point(w - 1 - x, y)
                           : orientation == 3 ? cv::Point(w - 1 - x, h - 1 - y)
                           : orientation == 4 ? cv::Point(x, h - 1 - y)
                           : orientation == 5 ? cv::Point(y, x)
                           : orientation == 6 ? cv::Point(h - 1 - y, x)
                           : orientation == 7 ? cv::Point(h - 1 - y, w - 1 - x)
                           : orientation == 8 ? cv::Point(y, w - 1 - x)
                                              : cv::Point(x, y);
      shown.at<cv::Vec4b>(to) = stored.at<cv::Vec4b>(y, x);
    }
  return shown;
}

// Where two RGBA pictures of one size first differ, in words; empty where they do not.
std::string firstDifference(const cv::Mat& read, const cv::Mat& expected) {
  // Both pictures must be CV_8UC4 and the same size; only read's size bounds the loops.
  for (int y = 0; y < read.rows; ++y)
    for (int x = 0; x < read.cols; ++x) {
      const cv::Vec4b a = read.at<cv::Vec4b>(y, x), b = expected.at<cv::Vec4b>(y, x);
      if (a != b) {
        std::ostringstream words;
        // Vec4b streams as its four numbers, so a failure names the position and both pixels.
        words << "at (" << x << ", " << y << ") read " << a << " for " << b;
        return words.str();
      }
    }
  return "";
}

// What a straight picture written premultiplied (as fixtures::writeTiffWithAlpha stores it) reads
// back as: each stored colour divided by alpha again, rounded to the nearest, then made 8 bits.
cv::Mat readBackPremultiplied(const cv::Mat& rgba, int bits) {
  // full is the top sample value at the stored depth.
  const double full = bits == 16 ? 65535 : 255;
  cv::Mat back = rgba.clone();
  back.forEach<cv::Vec4b>([&](cv::Vec4b& p, const int*) {
    // Alpha at the stored depth: 197 at 16 bits is 197 * 65535 / 255 = 50629.
    const double a = p[3] * full / 255;
    // Alpha 0 and full alpha leave the colour as written.
    if (a == 0 || a == full) return;
    for (int k = 0; k < 3; ++k) {
      // The value the writer stores, rounded half up. For 122 at alpha 197 in 8 bits: (122 * 197 +
      // 127) / 255 = 24161 / 255, which floors to 94.
      const double stored = std::floor((p[k] * full / 255 * a + std::floor(full / 2)) / full);
      // Divided back and rounded: 94 * 255 / 197 = 121.68 becomes 122. It is capped at full, then
      // scaled to 8 bits.
      p[k] = std::uint8_t(std::lround(std::min(full, std::round(stored * full / a)) * 255 / full));
    }
  });
  return back;
}

// Another program's TIFF reads back as the straight picture it was written from, shown the way
// its orientation says: partly transparent colour is not darkened, transparent pixels keep the
// colour stored for them, a grey picture keeps its alpha, and colour stored premultiplied is
// divided by alpha again, rounded (122 at alpha 197 is stored 94 and reads 122, not 121).
TEST_P(TiffWithAlpha, ReadsBackAsWritten) {
  const fixtures::TiffAlphaLayout& layout = GetParam().layout;
  // Alphas cycle 0, 128, 197, 255 along x + 3y, so every alpha occurs in each row and each column.
  cv::Mat rgba(23, 37, CV_8UC4);
  cv::randu(rgba, 0, 256);
  const std::uint8_t alphas[] = {0, 128, 197, 255};
  for (int y = 0; y < rgba.rows; ++y)
    for (int x = 0; x < rgba.cols; ++x) {
      cv::Vec4b& p = rgba.at<cv::Vec4b>(y, x);
      p[3] = alphas[(x + 3 * y) % 4];
      // A grey layout stores one colour sample, so the three colour channels are made equal.
      if (layout.grey) p[1] = p[2] = p[0];
      if (layout.associated && p[3] == 0) p = {0, 0, 0, 0};  // no colour is stored for it
    }
  // Pixel (0, 0) is pinned to the rounding case the test comment gives.
  rgba.at<cv::Vec4b>(0, 0) = layout.grey ? cv::Vec4b{122, 122, 122, 197} : cv::Vec4b{122, 174, 183, 197};
  test::TempDir dir;
  const std::string path = dir / "other.tif";
  fixtures::writeTiffWithAlpha(path, rgba, layout);

  imageio::Image image;
  ASSERT_TRUE(imageio::readImage(path, image));
  // The expectation is built in stored order and then turned. Associated layouts expect the
  // re-divided, rounded colour.
  const cv::Mat expected = shownAs(layout.associated ? readBackPremultiplied(rgba, layout.bits) : rgba, layout.orientation);
  ASSERT_EQ(image.width, expected.cols);
  ASSERT_EQ(image.height, expected.rows);
  // Views the decoded bytes as CV_8UC4 rows without copying them.
  const cv::Mat back(image.height, image.width, CV_8UC4, image.rgba.data());
  EXPECT_EQ(firstDifference(back, expected), "");
}

// Rows vary tiles against strips, separate planes against contiguous samples, 8 against 16 bits,
// grey, associated alpha and orientation storage. The loop then adds each orientation 2-8 on the
// default layout.
std::vector<TiffAlphaRow> tiffAlphaRows() {
  std::vector<TiffAlphaRow> rows = {
      {"UnassociatedInTiledPlanes", {.tiled = true, .planes = true}},
      {"UnassociatedTurned", {.orientation = 6}},
      {"Associated", {.associated = true}},
      {"AssociatedSixteenBit", {.bits = 16, .associated = true}},
      {"SixteenBitInStripPlanes", {.bits = 16, .planes = true}},
      {"Grey", {.grey = true}},
      {"GreyAssociatedInTiles", {.associated = true, .tiled = true, .grey = true}},
      {"GreySixteenBitInTiledPlanes", {.bits = 16, .tiled = true, .planes = true, .grey = true}},
      {"GreySixteenBitAssociatedTransposed", {.bits = 16, .associated = true, .orientation = 5, .grey = true}},
      // Big-endian, so that the value is not where a SHORT's would be.
      {"TurnedByAnOrientationStoredAsALong", {.orientation = 6, .orientationAsLong = true}},
  };
  for (int orientation = 2; orientation <= 8; ++orientation) {
    rows.push_back({"Orientation" + std::to_string(orientation), {.orientation = orientation}});
  }
  return rows;
}

// Each row's name becomes the test name, so names must stay valid identifiers with no spaces.
INSTANTIATE_TEST_SUITE_P(ImageDecoder, TiffWithAlpha, testing::ValuesIn(tiffAlphaRows()),
                         [](const auto& info) { return info.param.name; });

// One small picture in every format the codecs decode, with the size it was made at.
struct EncodedPicture {
  std::string name;
  Bytes bytes;
};

std::vector<EncodedPicture> everyFormat(int width, int height) {
  // The list includes .exr, which needs the codec setup first.
  decodeOnce();
  struct Case {
    const char* extension;
    int type;
    std::vector<int> params;
  };
  // Options are key-value pairs. An OpenCV WebP quality above 100 asks for lossless, so lossy,
  // lossless and four-channel WebP are all covered.
  const Case cases[] = {
      {".png", CV_8UC3, {}},   {".jpg", CV_8UC3, {}},   {".jpg", CV_8UC3, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
      {".bmp", CV_8UC3, {}},   {".tiff", CV_8UC3, {}},  {".webp", CV_8UC3, {cv::IMWRITE_WEBP_QUALITY, 50}},
      {".webp", CV_8UC3, {cv::IMWRITE_WEBP_QUALITY, 101}}, {".webp", CV_8UC4, {cv::IMWRITE_WEBP_QUALITY, 50}},
      {".ppm", CV_8UC3, {}},   {".pgm", CV_8UC1, {}},   {".pbm", CV_8UC1, {}},
      {".pam", CV_8UC3, {}},   {".pfm", CV_32FC3, {}},  {".sr", CV_8UC3, {}},
      {".hdr", CV_32FC3, {}},  {".exr", CV_32FC3, {}},  {".jp2", CV_8UC3, {}},
  };
  std::vector<EncodedPicture> pictures;
  for (const Case& c : cases) {
    cv::Mat picture(height, width, c.type);
    cv::randu(picture, 0, 255);
    // For example ".jpg with 1 option(s), 3 channel(s)", counting params.size() / 2 pairs.
    EncodedPicture encoded{std::string(c.extension) + " with " + std::to_string(c.params.size() / 2) +
                               " option(s), " + std::to_string(CV_MAT_CN(c.type)) + " channel(s)",
                           {}};
    // A failed encode is reported under its name, and the entry is still kept with whatever bytes
    // it got.
    if (!cv::imencode(c.extension, picture, encoded.bytes, c.params)) ADD_FAILURE() << encoded.name;
    pictures.push_back(std::move(encoded));
  }
  return pictures;
}

// The header readers agree with real encoders for every format the codecs decode.
TEST(ImageDecoder, HeaderSizesMatchEveryCodec) {
  // The size read from the header alone must match both the encoded size and a full decode.
  for (const EncodedPicture& picture : everyFormat(67, 45)) {
    SCOPED_TRACE(picture.name);
    const auto size = imageio::detail::headerSize(picture.bytes);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 67u);
    EXPECT_EQ(size->height, 45u);
    imageio::Image image;
    ASSERT_TRUE(imageio::decodeImage(picture.bytes, "x", image));
    EXPECT_EQ(image.width, 67);
    EXPECT_EQ(image.height, 45);
  }
}

// Text headers the codecs read otherwise than a reading of whole lines would: each is judged at
// the size its codec decodes, or refused where its codec fails.
struct CodecReading {
  const char* name;
  Bytes (*bytes)();
  // Both are 0 for bytes the codec refuses.
  int width, height;  // as the codec decodes it; 0 where it fails
};

void PrintTo(const CodecReading& reading, std::ostream* os) { *os << reading.name; }

// A header, then pixel bytes.
Bytes headed(std::string_view header, std::size_t pixelBytes) {
  // The pixel bytes are set to 0x40, and callers pass enough of them for the size they expect.
  Bytes v(header.begin(), header.end());
  v.resize(v.size() + pixelBytes, 0x40);
  return v;
}

// 64 x 64, one colour. The codec reads header lines in pieces of 127 bytes: the long line leaves
// a blank piece, which ends the header. The first blank line in the bytes follows the pixels.
Bytes radianceWithALongLineAfterItsFormat() {
  // The line of 127 'C's fills a whole piece, so its line break is read as a blank piece and ends
  // the header before the size line.
  Bytes v = headed("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n" + std::string(127, 'C') + "\n-Y 64 +X 64\n", 0);
  const Bytes scanline = {2, 2, 0, 64, 0x80 + 64, 128, 0x80 + 64, 128, 0x80 + 64, 128, 0x80 + 64, 129};
  // The same 12-byte scanline is appended once for each of the 64 rows.
  for (int y = 0; y < 64; ++y) v.insert(v.end(), scanline.begin(), scanline.end());
  // A reader that ends the header at the first blank line in the bytes would find it here, then
  // take "-Y 1 +X 1" and judge 1 x 1.
  const std::string trailer = "\n\n-Y 1 +X 1\n";
  v.insert(v.end(), trailer.begin(), trailer.end());
  return v;
}

class HeaderReadAsItsCodecReadsIt : public testing::TestWithParam<CodecReading> {};

TEST_P(HeaderReadAsItsCodecReadsIt, JudgedAtTheDecodedSizeOrRefused) {
  decodeOnce();
  const CodecReading& reading = GetParam();
  const Bytes bytes = reading.bytes();
  const auto declared = imageio::detail::headerSize(bytes);
  // Judged means a size was read and refusalOf, given that size, the bytes and their length, found
  // nothing to refuse.
  const bool judged = declared && imageio::detail::refusalOf(*declared, bytes, bytes.size()).empty();
  imageio::Image image;
  const bool decoded = imageio::decodeImage(bytes, "x", image);
  if (reading.width == 0) {
    // The message is built only when the expectation fails, that is when judged holds, which needs
    // declared to have a value.
    EXPECT_FALSE(judged) << "judged " << declared->width << " x " << declared->height;
    EXPECT_FALSE(decoded);
    cv::Mat byTheCodec;
    // decodeWithCodecs may throw on such bytes. An exception counts as no decode and leaves the
    // Mat empty.
    try {
      imageio::detail::decodeWithCodecs(bytes, byTheCodec);
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(byTheCodec.empty()) << "the codec decodes it";
    return;
  }
  ASSERT_TRUE(judged);
  EXPECT_EQ(declared->width, std::uint64_t(reading.width));
  EXPECT_EQ(declared->height, std::uint64_t(reading.height));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(image.width, reading.width);
  EXPECT_EQ(image.height, reading.height);
}

// Traces: with \r ending the first comment, the Netpbm header reads 16 x 6, while ending it only
// at \n would skip to 8 x 6. In "8#6", the hash goes with 8, then 6 is the height and 7 the
// maxval; taking '#' as a comment would give 8 x 7. "8  6" splits into 8, an empty word (0) and 6,
// so the PFM fails, while atoi reads "8x" as 8.
INSTANTIATE_TEST_SUITE_P(
    TextHeaders, HeaderReadAsItsCodecReadsIt,
    testing::Values(
        CodecReading{"RadianceLineOf127BytesAfterItsFormat", radianceWithALongLineAfterItsFormat, 64, 64},
        // A comment ends at either line break.
        CodecReading{"NetpbmCommentEndedByACarriageReturn",
                     [] { return headed("P6\n#c\r16 6\n#x\n8 6\n255\n", 16 * 6 * 3); }, 16, 6},
        // The byte that ends a number goes with it: the '#' starts no comment.
        CodecReading{"NetpbmNumberEndedByAHash", [] { return headed("P6\n8#6\n7 255\n", 8 * 7 * 3); }, 8, 6},
        // Each side is the word up to the next blank: an empty word is 0.
        CodecReading{"PfmSidesTwoBlanksApart", [] { return headed("PF\n8  6\n-1.0\n", 8 * 6 * 12); }, 0, 0},
        // A word is read as atoi reads it.
        CodecReading{"PfmSideFollowedByLetters", [] { return headed("PF\n8x 6\n-1.0\n", 8 * 6 * 12); }, 8, 6},
        CodecReading{"PamKeywordInAComment",
                     [] {
                       // "#WIDTH 99" is a comment, so the width is 8; taking it as a keyword would
                       // give 99.
                       return headed("P7\n#WIDTH 99\nWIDTH 8\nHEIGHT 6\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
                                     8 * 6 * 3);
                     },
                     8, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Headers cut anywhere are read within their bytes (the sanitizer build checks every read) and
// give either nothing or the true size.
TEST(ImageDecoder, HeaderReadersStayInsideCutData) {
  // Every prefix of up to 1024 bytes of each format, the empty one included.
  for (const EncodedPicture& picture : everyFormat(67, 45)) {
    SCOPED_TRACE(picture.name);
    const std::size_t longest = std::min<std::size_t>(picture.bytes.size(), 1024);
    for (std::size_t length = 0; length < longest; ++length) {
      const Bytes cut(picture.bytes.begin(), picture.bytes.begin() + std::ptrdiff_t(length));
      const auto size = imageio::detail::headerSize(cut);
      // No size at all is allowed; a size that is given must be the true one.
      if (size) {
        EXPECT_EQ(size->width, 67u) << "cut at " << length;
        EXPECT_EQ(size->height, 45u) << "cut at " << length;
      }
    }
  }
}

TEST(ImageDecoder, RefusesOversizedAndUnknownDataAndLeavesOutputAlone) {
  Bytes hugeJpeg = fixtures::encode(".jpg", cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(90)));
  // Looks for the FF C0 start-of-frame marker. It is followed by a 2-byte length and a 1-byte
  // precision, so bytes i + 5 to i + 8 are the 2-byte height and width. The loop bound keeps them
  // inside the data.
  for (std::size_t i = 0; i + 8 < hugeJpeg.size(); ++i) {
    if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
      hugeJpeg[i + 5] = hugeJpeg[i + 6] = hugeJpeg[i + 7] = hugeJpeg[i + 8] = 0xFF;  // 65535 x 65535
      break;
    }
  }
  Bytes tallBmp = fixtures::encode(".bmp", cv::Mat(2, 2, CV_8UC3));
  // Bytes 22-25 are the BMP info header's little-endian height; a high byte of 0x90 makes it
  // negative.
  tallBmp[22] = 0x00, tallBmp[23] = 0x00, tallBmp[24] = 0x00, tallBmp[25] = 0x90;  // height -2^31+...
  const std::string text = "just some words, not a picture";
  const Bytes smallPng = fixtures::pngHeaderOnly(4, 4);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // 16385 * 16385 = 268468225 is just over 2^28 = 268435456. In a PNG, the first 20 bytes end
  // right after IHDR's width, so the cut one lacks its height.
  const Case cases[] = {
      {"PNG header claiming 20000 x 20000", fixtures::pngHeaderOnly(20000, 20000)},
      {"PNG header claiming 16385 x 16385", fixtures::pngHeaderOnly(16385, 16385)},
      {"JPEG claiming 65535 x 65535", hugeJpeg},
      {"BMP with a huge negative height", tallBmp},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3B}},
      {"text", Bytes(text.begin(), text.end())},
      {"empty", {}},
      {"PNG cut inside its header", Bytes(smallPng.begin(), smallPng.begin() + 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A preset output that a refused decode must leave in all three fields.
    imageio::Image image{7, 9, {1, 2, 3}};
    EXPECT_FALSE(imageio::decodeImage(c.bytes, "x.png", image));
    // The PNG name and the raw name must both be refused.
    EXPECT_FALSE(imageio::decodeImage(c.bytes, "x.raw", image));
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 9);
    EXPECT_EQ(image.rgba, (Bytes{1, 2, 3}));
  }
}

TEST(ImageDecoder, PixelCapIsTwoToThe28) {
  using imageio::detail::withinPixelCap;
  // 16384 * 16384 = 2^28 is the largest square allowed; 16385 x 16384 is over the cap, and a zero
  // side is refused.
  EXPECT_TRUE(withinPixelCap(1, 1));
  EXPECT_TRUE(withinPixelCap(16384, 16384));
  EXPECT_TRUE(withinPixelCap(std::uint64_t{1} << 28, 1));
  EXPECT_FALSE(withinPixelCap((std::uint64_t{1} << 28) + 1, 1));
  EXPECT_FALSE(withinPixelCap(16385, 16384));
  EXPECT_FALSE(withinPixelCap(std::uint64_t{1} << 32, std::uint64_t{1} << 32));  // product wraps
  EXPECT_FALSE(withinPixelCap(0, 5));
}

TEST(ImageDecoder, RawNamesFallBackToCodecsForOtherData) {
  const Bytes png = fixtures::encode(".png", cv::Mat(3, 5, CV_8UC3, cv::Scalar(0, 0, 255)));
  // Raw-looking names in any case, including "x.Raw" inside a ".raw" directory, still decode PNG
  // bytes. The Scalar (0, 0, 255) is BGR red.
  for (const char* name : {"photo.ARW", "x.raw", "dir.raw/x.Raw", "y.png"}) {
    SCOPED_TRACE(name);
    imageio::Image image;
    ASSERT_TRUE(imageio::decodeImage(png, name, image));
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(pixelAt(image, 4, 2), (Rgba{255, 0, 0, 255}));
  }
}

TEST(ImageDecoder, FilesMissingOrNotRegularAreRefused) {
  test::TempDir dir;
  // Sentinels that show a failed query writes nothing.
  int width = -5, height = -6;
  imageio::Image image;
  // A missing file, a directory and a device must all be refused.
  for (const std::string& path : {std::string(dir / "missing.png"), dir.path().string(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(imageio::readImageSize(path, width, height));
    EXPECT_FALSE(imageio::readImage(path, image));
  }
  EXPECT_EQ(width, -5);
  EXPECT_EQ(height, -6);
  EXPECT_TRUE(image.rgba.empty());
}

// The picture kept by a size query serves only the same, unchanged file.
TEST(ImageDecoder, SizeQueryCacheServesOnlyTheSameUnchangedFile) {
  test::TempDir dir;
  const std::string a = dir / "a.png", b = dir / "b.png";
  // a is a red picture 3 wide and 2 tall; b is a blue 4 x 4 picture.
  fixtures::writeBytes(a, fixtures::encode(".png", cv::Mat(2, 3, CV_8UC3, cv::Scalar(0, 0, 255))));
  fixtures::writeBytes(b, fixtures::encode(".png", cv::Mat(4, 4, CV_8UC3, cv::Scalar(255, 0, 0))));
  int width = 0, height = 0;
  imageio::Image image;

  // A query on a followed by reading b must give b's blue 4 x 4, not a's kept picture.
  ASSERT_TRUE(imageio::readImageSize(a, width, height));
  ASSERT_TRUE(imageio::readImage(b, image));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{0, 0, 255, 255}));

  ASSERT_TRUE(imageio::readImageSize(a, width, height));
  // a is rewritten after its query, so the kept picture no longer matches the file and the new
  // green 6 x 5 must be read.
  fixtures::writeBytes(a, fixtures::encode(".png", cv::Mat(5, 6, CV_8UC3, cv::Scalar(0, 255, 0))));
  ASSERT_TRUE(imageio::readImage(a, image));
  EXPECT_EQ(image.width, 6);
  EXPECT_EQ(image.height, 5);
  EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{0, 255, 0, 255}));

  ASSERT_TRUE(imageio::readImageSize(a, width, height));
  ASSERT_TRUE(imageio::readImage(a, image));
  // The second read finds nothing kept and decodes the file again.
  ASSERT_TRUE(imageio::readImage(a, image));  // after the kept picture is used, decoded again
  EXPECT_EQ(image.width, 6);
  EXPECT_EQ(pixelAt(image, 5, 4), (Rgba{0, 255, 0, 255}));
}

// Threads that each query and decode their own file never get another thread's picture.
TEST(ImageDecoder, ThreadsGetTheirOwnPictures) {
  test::TempDir dir;
  constexpr int kThreads = 4;
  std::vector<std::string> paths;
  for (int t = 0; t < kThreads; ++t) {
    paths.push_back(dir / ("t" + std::to_string(t) + ".png"));
    // Thread t's file is 3 + t rows tall with red 40 * t, so every thread's picture differs.
    fixtures::writeBytes(paths.back(), fixtures::encode(".png", cv::Mat(3 + t, 5, CV_8UC3, cv::Scalar(0, 0, 40 * t))));
  }
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes only its own slot of mismatches, and join comes before the check.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        int width = 0, height = 0;
        imageio::Image image;
        const bool ok = imageio::readImageSize(paths[t], width, height) && imageio::readImage(paths[t], image);
        // (4, 2 + t) is the bottom-right pixel of thread t's 5 x (3 + t) picture.
        if (!ok || height != 3 + t || image.height != 3 + t || pixelAt(image, 4, 2 + t)[0] != 40 * t) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
