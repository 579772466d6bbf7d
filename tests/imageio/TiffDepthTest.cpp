// A TIFF's depth is judged from its BitsPerSample values, which lie past the directory entry once
// there are more than two of them: a large 8-bit RGB picture is not taken for one of 64 bits.

#include <gtest/gtest.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "Decoders.h"
#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using imageio::detail::headerSize;

void put16(Bytes& b, std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A little-endian TIFF directory of width, height, BitsPerSample (SHORT or LONG values, after the
// directory) and SamplesPerPixel, and no pixels.
Bytes tiffHeader(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& bits,
                 std::uint16_t type = 3, std::uint32_t bitsOffset = 0) {
  Bytes b = {'I', 'I', 42, 0};
  put32(b, 8);
  const std::uint32_t entries = 4, arrayAt = 8 + 2 + 12 * entries + 4;
  put16(b, entries);
  auto entry = [&](std::uint16_t tag, std::uint16_t entryType, std::uint32_t count, std::uint32_t value) {
    put16(b, tag);
    put16(b, entryType);
    put32(b, count);
    put32(b, value);
  };
  entry(256, 4, 1, width);
  entry(257, 4, 1, height);
  entry(258, type, std::uint32_t(bits.size()), bitsOffset ? bitsOffset : arrayAt);
  entry(277, 3, 1, std::uint32_t(bits.size()));
  put32(b, 0);  // no next directory
  for (std::uint32_t v : bits) type == 3 ? put16(b, v) : put32(b, v);
  return b;
}

struct DepthCase {
  const char* name;
  Bytes bytes;
  std::uint64_t bytesPerPixel;
};

TEST(TiffDepth, TakenFromTheBitsOfEverySample) {
  const DepthCase cases[] = {
      {"EightBitRgb", tiffHeader(8200, 5500, {8, 8, 8}), 3},
      {"EightBitRgba", tiffHeader(8200, 5500, {8, 8, 8, 8}), 4},
      {"SixteenBitRgb", tiffHeader(8200, 5500, {16, 16, 16}), 6},
      {"WidestSampleCounts", tiffHeader(8200, 5500, {8, 16, 8}), 6},
      {"LongValues", tiffHeader(8200, 5500, {8, 8, 8}, 4), 3},
      {"CmykWithAlpha", tiffHeader(100, 100, {8, 8, 8, 8, 8}), 4},
  };
  for (const DepthCase& c : cases) {
    const auto size = headerSize(c.bytes);
    ASSERT_TRUE(size.has_value()) << c.name;
    EXPECT_EQ(size->bytesPerPixel, c.bytesPerPixel) << c.name;
  }
}

TEST(TiffDepth, ValuesPastTheFileAreNoPicture) {
  EXPECT_FALSE(headerSize(tiffHeader(100, 100, {8, 8, 8}, 3, 1000)).has_value());
}

// 45 Mpx of 8-bit RGB: 135 MB decoded, far below the bound (at 8 bytes a sample it seemed 1.08 GB).
TEST(TiffDepth, LargeEightBitRgbIsNotRefusedForItsBytes) {
  test::TempDir dir;
  const auto path = dir / "large.tif";
  fixtures::writeBytes(path, tiffHeader(8200, 5500, {8, 8, 8}));
  int width = 0, height = 0;
  ASSERT_TRUE(imageio::readHeaderSize(path, width, height));
  EXPECT_EQ(width, 8200);
  EXPECT_EQ(height, 5500);
}

// As a real writer lays it out: the codecs' own encoder, its values after the directory.
TEST(TiffDepth, WrittenTiffIsJudgedAtItsOwnDepth) {
  const Bytes eight = fixtures::encode(".tiff", cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3)));
  const Bytes sixteen = fixtures::encode(".tiff", cv::Mat(4, 4, CV_16UC4, cv::Scalar(1, 2, 3, 4)));
  EXPECT_EQ(headerSize(eight)->bytesPerPixel, 3u);
  EXPECT_EQ(headerSize(sixteen)->bytesPerPixel, 8u);
}

}  // namespace
