// Files whose first bytes begin a picture but hold no complete header: each is judged from what
// its header may take to read and refused, without being read whole. Every path that reads a
// picture file (the plug-in's import, the painting's image import, a document's background)
// asks through the three entry points used here.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "HeaderSource.h"
#include "ImageDecoder.h"
#include "ImageEncoder.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using imageio::detail::HeaderSource;

// Sparse: no disk, yet a reader that takes it whole reads all of it.
constexpr off_t kLargeFile = off_t{256} << 20;

// Bytes this process has read through system calls, by whichever reader: ours, a codec's or the
// raw decoder's.
std::uint64_t bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// What the bound allows, and the few hundred bytes of reading /proc/self/io once.
constexpr std::uint64_t kAllowed = HeaderSource::kMaxReadBytes + 4096;

void put(Bytes& v, std::size_t at, const Bytes& bytes) {
  if (v.size() < at + bytes.size()) v.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), v.begin() + std::ptrdiff_t(at));
}
void append(Bytes& v, const std::string& text) { v.insert(v.end(), text.begin(), text.end()); }
Bytes le32(std::uint32_t x) { return {std::uint8_t(x), std::uint8_t(x >> 8), std::uint8_t(x >> 16), std::uint8_t(x >> 24)}; }
Bytes be32(std::uint32_t x) { return {std::uint8_t(x >> 24), std::uint8_t(x >> 16), std::uint8_t(x >> 8), std::uint8_t(x)}; }

struct SparseFile {
  const char* name;
  const char* fileName;
  Bytes (*head)();  // the bytes at the start; zeros from there to kLargeFile
};

void PrintTo(const SparseFile& file, std::ostream* os) { *os << file.name; }

Bytes tiffWithItsDirectoryNearTheEnd() {
  Bytes v = {'I', 'I', 42, 0};
  put(v, 4, le32(std::uint32_t(kLargeFile - 8)));
  return v;
}

// A comment of 70 KB, then a header that would be whole.
Bytes portableMapWithALongComment(const char* magic, const std::string& header) {
  Bytes v;
  append(v, std::string(magic) + "\n#" + std::string(70000, 'x') + "\n" + header);
  return v;
}

const SparseFile kSparseFiles[] = {
    {"PngWithADamagedHeader", "a.png",
     [] {
       Bytes v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
       append(v, "IHDx");
       return v;
     }},
    {"JpegWithTwoFullApp1SegmentsBeforeItsFrame", "a.jpg",
     [] {
       Bytes v = {0xFF, 0xD8};
       put(v, 2, {0xFF, 0xE1, 0xFF, 0xFF});
       put(v, 2 + 2 + 0xFFFF, {0xFF, 0xE1, 0xFF, 0xFF});
       return v;
     }},
    // Stepped over 4 bytes a segment, then refused for their count.
    {"JpegOfMillionsOfEmptySegments", "a.jpg",
     [] {
       Bytes v = {0xFF, 0xD8};
       for (int i = 0; i < 2000000; ++i) v.insert(v.end(), {0xFF, 0xFE, 0x00, 0x02});
       return v;
     }},
    {"TiffWithItsDirectoryNearTheEnd", "a.tif", tiffWithItsDirectoryNearTheEnd},
    {"CameraRawNamedTiffWithItsDirectoryNearTheEnd", "a.arw", tiffWithItsDirectoryNearTheEnd},
    {"PpmWithA70KBComment", "a.ppm", [] { return portableMapWithALongComment("P6", "64 64\n255\n"); }},
    {"PamWithA70KBComment", "a.pam",
     [] { return portableMapWithALongComment("P7", "WIDTH 64\nHEIGHT 64\nDEPTH 3\nMAXVAL 255\nENDHDR\n"); }},
    {"RadianceWithoutItsResolution", "a.hdr",
     [] {
       Bytes v;
       append(v, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n");
       return v;
     }},
    {"OpenExrWithAnAttributePastTheFirstBytes", "a.exr",
     [] {
       Bytes v = {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
       append(v, std::string("comments") + '\0' + "string" + '\0');
       put(v, v.size(), le32(200000));
       return v;
     }},
    {"WebpWithAnUnknownChunk", "a.webp",
     [] {
       Bytes v;
       append(v, "RIFF");
       put(v, 4, le32(std::uint32_t(kLargeFile - 8)));
       append(v, "WEBPVP8Z");
       put(v, v.size(), le32(100));
       return v;
     }},
    {"Jpeg2000WithAnEmptyPicture", "a.j2k",
     [] {
       Bytes v = {0xFF, 0x4F, 0xFF, 0x51, 0, 41, 0, 0};
       for (std::uint32_t x : {0u, 0u, 0u, 0u}) put(v, v.size(), be32(x));
       return v;
     }},
    {"Jp2WithItsHeaderBoxPastTheFirstBytes", "a.jp2",
     [] {
       Bytes v = {0, 0, 0, 12, 'j', 'P', ' ', ' ', '\r', '\n', 0x87, '\n'};
       put(v, v.size(), be32(20));
       append(v, "ftypjp2 ");
       put(v, v.size(), be32(0));
       append(v, "jp2 ");
       put(v, v.size(), be32(200000));
       append(v, "xml ");
       return v;
     }},
    // Found within the first bytes and refused there: a decoder that read the file whole before
    // judging it would read all of it.
    {"PngDeclaringTooLargeAPicture", "a.png", [] { return fixtures::pngHeaderOnly(100000, 100000); }},
};

class PictureJudgedFromBoundedReads : public testing::TestWithParam<SparseFile> {
 protected:
  test::TempDir dir;
};

TEST_P(PictureJudgedFromBoundedReads, RefusedWithoutReadingItWhole) {
  const std::string path = dir / GetParam().fileName;
  fixtures::writeBytes(path, GetParam().head());
  ASSERT_EQ(::truncate(path.c_str(), kLargeFile), 0);

  int width = -1, height = -1;
  std::uint64_t before = bytesRead();
  EXPECT_FALSE(imageio::readHeaderSize(path, width, height));
  EXPECT_LT(bytesRead() - before, kAllowed) << "asking its header's size";

  before = bytesRead();
  EXPECT_FALSE(imageio::readImageSize(path, width, height));
  EXPECT_LT(bytesRead() - before, kAllowed) << "asking its size";

  imageio::Image image;
  before = bytesRead();
  EXPECT_FALSE(imageio::readImage(path, image));
  EXPECT_LT(bytesRead() - before, kAllowed) << "decoding it";
  EXPECT_EQ(width, -1);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, PictureJudgedFromBoundedReads, testing::ValuesIn(kSparseFiles),
                         [](const testing::TestParamInfo<SparseFile>& info) { return info.param.name; });

// Real pictures larger than the bound whose header lies past the first bytes: a TIFF written with
// its directory after the strips, a JPEG with 128 KiB of metadata before its frame, one with more
// metadata than may be read (2100 comments of 600 bytes). Found from bounded reads, and decoded.
TEST_F(PictureJudgedFromBoundedReads, HeadersPastTheFirstBytesAreFoundAndDecoded) {
  cv::Mat noise(800, 1000, CV_8UC4);
  cv::randu(noise, 0, 256);
  const imageio::Image picture{1000, 800, Bytes(noise.data, noise.data + noise.total() * 4)};
  Bytes tiff;
  ASSERT_TRUE(imageio::encodeImage(picture, "tiff", tiff));
  cv::Mat bgr;
  cv::cvtColor(noise, bgr, cv::COLOR_RGBA2BGR);
  Bytes jpeg = fixtures::encode(".jpg", bgr);
  Bytes metadata = {0xFF, 0xE1, 0xFF, 0xFF};
  metadata.resize(2 + 0xFFFF, 'm');
  Bytes commented(jpeg.begin(), jpeg.begin() + 2);
  Bytes comment = {0xFF, 0xFE, 0x02, 0x58};
  comment.resize(2 + 600, 'c');
  for (int i = 0; i < 2100; ++i) commented.insert(commented.end(), comment.begin(), comment.end());
  commented.insert(commented.end(), jpeg.begin() + 2, jpeg.end());
  for (int i = 0; i < 2; ++i) jpeg.insert(jpeg.begin() + 2, metadata.begin(), metadata.end());

  for (const auto& [name, bytes] : {std::pair{"written.tiff", tiff}, std::pair{"metadata.jpg", jpeg},
                                    std::pair{"comments.jpg", commented}}) {
    SCOPED_TRACE(name);
    ASSERT_GT(bytes.size(), kAllowed) << "larger than a judgement may read";
    const std::string path = dir / name;
    fixtures::writeBytes(path, bytes);
    int width = 0, height = 0;
    const std::uint64_t before = bytesRead();
    ASSERT_TRUE(imageio::readHeaderSize(path, width, height));
    EXPECT_LT(bytesRead() - before, kAllowed);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 800);
    imageio::Image image;
    ASSERT_TRUE(imageio::readImage(path, image));
    EXPECT_EQ(image.width, 1000);
    EXPECT_EQ(image.height, 800);
  }
  imageio::Image image;
  ASSERT_TRUE(imageio::readImage(dir / "written.tiff", image));
  EXPECT_EQ(image.rgba, picture.rgba);
}

}  // namespace
