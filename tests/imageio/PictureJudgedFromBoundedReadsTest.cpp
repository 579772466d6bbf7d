// Files whose first bytes begin a picture but hold no complete header, or a small picture and far
// more bytes after it than it could take: each is judged from what its header may take to read
// and refused, without being read whole. Every path that reads a picture file (the plug-in's
// import, the painting's image import, a document's background) asks through the three entry
// points used here. Real files coded their largest, with room for metadata, still pass.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "Decoders.h"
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

// A real picture of 64 x 64 pixels of noise.
Bytes small(const char* extension, int type) {
  cv::Mat noise(64, 64, type);
  cv::randu(noise, 0, 255);
  return fixtures::encode(extension, noise);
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
    // Whole pictures, then zeros: far more than 64 x 64 pixels could take in any coding.
    {"PngThenZeros", "a.png", [] { return small(".png", CV_16UC4); }},
    {"JpegThenZeros", "a.jpg", [] { return small(".jpg", CV_8UC3); }},
    {"BmpThenZeros", "a.bmp", [] { return small(".bmp", CV_8UC4); }},
    {"WebpThenZeros", "a.webp", [] { return small(".webp", CV_8UC4); }},
    {"TiffThenZeros", "a.tif", [] { return small(".tiff", CV_16UC4); }},
    {"PpmThenZeros", "a.ppm", [] { return small(".ppm", CV_16UC3); }},
    {"PamThenZeros", "a.pam", [] { return small(".pam", CV_16UC4); }},
    {"PfmThenZeros", "a.pfm", [] { return small(".pfm", CV_32FC3); }},
    {"SunRasterThenZeros", "a.ras", [] { return small(".sr", CV_8UC3); }},
    {"RadianceThenZeros", "a.hdr", [] { return small(".hdr", CV_32FC3); }},
    {"OpenExrThenZeros", "a.exr", [] { return small(".exr", CV_32FC3); }},
    {"Jp2ThenZeros", "a.jp2", [] { return small(".jp2", CV_16UC3); }},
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
// The most a picture's file may take: its pixels coded their widest (16 bytes a pixel for a PNG)
// and 64 MiB of metadata. A file of that size is read; one byte more is refused from its size.
TEST_F(PictureJudgedFromBoundedReads, AFileAtTheSizeLimitIsReadAndOneByteOverIsRefused) {
  cv::Mat noise(48, 64, CV_8UC3);
  cv::randu(noise, 0, 255);
  const Bytes png = fixtures::encode(".png", noise);
  constexpr off_t kLimit = 67158016;  // 64 * 48 * 16 + 64 MiB
  for (const auto& [size, read] : {std::pair{kLimit, true}, std::pair{kLimit + 1, false}}) {
    SCOPED_TRACE(size);
    const std::string path = dir / (std::to_string(size) + ".png");
    fixtures::writeBytes(path, png);
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    int width = -1, height = -1;
    EXPECT_EQ(imageio::readHeaderSize(path, width, height), read);
    imageio::Image image;
    EXPECT_EQ(imageio::readImage(path, image), read);
    EXPECT_EQ(image.width, read ? 64 : 0);
  }
}

// The codecs decode a tiled picture into memory for a whole tile, so a tile is judged by both of
// its sides; a TIFF that gives one of them is refused, not judged by the one it gives.
TEST_F(PictureJudgedFromBoundedReads, ATiffWithATileWidthAndNoTileLengthIsRefused) {
  Bytes v = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const std::pair<std::uint16_t, std::uint32_t> entries[] = {
      {256, 16}, {257, 16}, {258, 8}, {259, 1}, {262, 1}, {277, 1}, {322, 16}, {324, 122}, {325, 256}};
  put(v, v.size(), {std::uint8_t(std::size(entries)), 0});
  for (const auto& [tag, value] : entries) {
    put(v, v.size(), {std::uint8_t(tag), std::uint8_t(tag >> 8), 4, 0, 1, 0, 0, 0});  // one LONG
    put(v, v.size(), le32(value));
  }
  put(v, v.size(), le32(0));  // no next directory
  ASSERT_EQ(v.size(), 122u);
  v.resize(v.size() + 256, 128);  // the one tile's pixels
  EXPECT_FALSE(imageio::detail::headerSize(v).has_value());
  const std::string path = dir / "a.tif";
  fixtures::writeBytes(path, v);
  int width = -1, height = -1;
  EXPECT_FALSE(imageio::readHeaderSize(path, width, height));
  imageio::Image image;
  EXPECT_FALSE(imageio::readImage(path, image));
}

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

// Real files as the encoders on the system write them at their largest: the widest samples,
// stored or coded with what expands noise most, in pictures of 256 x 256 pixels of noise.
struct RealFile {
  const char* name;
  const char* fileName;
  Bytes (*make)();
};

void PrintTo(const RealFile& file, std::ostream* os) { *os << file.name; }

class LargestRealFiles : public testing::TestWithParam<RealFile> {};

constexpr int kSide = 256;

// The noise, written once for the encoders to read: 8-bit RGB and 16-bit RGBA.
const std::filesystem::path& noiseFolder() {
  static const test::TempDir folder;
  static const bool written = [] {
    cv::Mat rgb(kSide, kSide, CV_8UC3), rgba(kSide, kSide, CV_16UC4);
    cv::randu(rgb, 0, 256);
    cv::randu(rgba, 0, 65536);
    fixtures::writeBytes(folder / "rgb.ppm", fixtures::encode(".ppm", rgb));
    fixtures::writeBytes(folder / "rgba.png", fixtures::encode(".png", rgba));
    return true;
  }();
  (void)written;
  return folder.path();
}

// What a command writes to "out" in the noise's folder, which it reads as rgb.ppm or rgba.png.
// ImageMagick writes a stored floating-point TIFF whole and fails for a tag libtiff has no use
// for there.
Bytes made(const std::string& command) {
  Bytes bytes = fixtures::madeBy(noiseFolder(), command);
  if (bytes.empty()) ADD_FAILURE() << "nothing written: " << command;
  return bytes;
}

Bytes noise(const char* extension, int type, const std::vector<int>& params = {}) {
  cv::Mat picture(kSide, kSide, type);
  cv::randu(picture, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : CV_MAT_DEPTH(type) == CV_32F ? 1 : 256);
  Bytes bytes;
  if (!cv::imencode(extension, picture, bytes, params)) ADD_FAILURE() << extension;
  return bytes;
}

Bytes ours(const char* type) {
  cv::Mat rgba(kSide, kSide, CV_8UC4);
  cv::randu(rgba, 0, 256);
  rgba.col(0).setTo(cv::Scalar(1, 2, 3, 128));  // not opaque: the TIFF keeps its alpha
  const imageio::Image image{kSide, kSide, Bytes(rgba.data, rgba.data + rgba.total() * 4)};
  Bytes bytes;
  if (!imageio::encodeImage(image, type, bytes)) ADD_FAILURE() << type;
  return bytes;
}

// The codestream a JP2 file holds.
Bytes codestreamOf(const Bytes& jp2) {
  const std::string box = "jp2c";
  const auto at = std::search(jp2.begin(), jp2.end(), box.begin(), box.end());
  return at == jp2.end() ? Bytes() : Bytes(at + 4, jp2.end());
}

const RealFile kLargestRealFiles[] = {
    {"PngSixteenBitRgbaStoredInterlaced", "a.png",
     [] { return made("convert rgba.png -define png:compression-level=0 -interlace PNG png:out"); }},
    {"PngOfOurOwnEncoder", "a.png", [] { return ours("png"); }},
    {"JpegQuality100Unsubsampled", "a.jpg", [] { return made("cjpeg -quality 100 -sample 1x1 rgb.ppm > out"); }},
    {"JpegProgressive", "a.jpg", [] { return made("cjpeg -quality 100 -sample 1x1 -progressive rgb.ppm > out"); }},
    {"JpegArithmetic", "a.jpg", [] { return made("cjpeg -quality 100 -sample 1x1 -arithmetic rgb.ppm > out"); }},
    {"JpegRestartEveryBlock", "a.jpg", [] { return made("cjpeg -quality 100 -sample 1x1 -restart 1B rgb.ppm > out"); }},
    {"JpegCmyk", "a.jpg",
     [] { return made("convert rgb.ppm -colorspace CMYK -quality 100 -sampling-factor 1x1 jpg:out"); }},
    {"JpegOfOurOwnEncoder", "a.jpg", [] { return ours("jpg"); }},
    {"Bmp32Bit", "a.bmp", [] { return noise(".bmp", CV_8UC4); }},
    {"BmpRunLengthOfNoise", "a.bmp", [] { return made("convert rgb.ppm -colors 256 -compress RLE bmp3:out"); }},
    {"WebpLossless", "a.webp", [] { return noise(".webp", CV_8UC4, {cv::IMWRITE_WEBP_QUALITY, 101}); }},
    {"TiffFloatRgba", "a.tif",
     [] { return made("convert rgba.png -depth 32 -define quantum:format=floating-point -compress none tiff:out"); }},
    // Tiles of 240 pixels: the file holds 480 x 480 of them.
    {"TiffFloatRgbaInTilesPastThePicture", "a.tif",
     [] {
       return made("convert rgba.png -depth 32 -define quantum:format=floating-point "
                   "-define tiff:tile-geometry=240x240 -compress none tiff:out");
     }},
    {"TiffLzwOfNoise", "a.tif", [] { return made("convert rgb.ppm -compress LZW tiff:out"); }},
    {"TiffOfOurOwnEncoder", "a.tif", [] { return ours("tiff"); }},
    {"PlainPpmSixteenBit", "a.ppm", [] { return made("convert rgba.png -alpha off -compress none ppm:out"); }},
    {"PamSixteenBitRgba", "a.pam", [] { return made("convert rgba.png pam:out"); }},
    {"Pfm", "a.pfm", [] { return noise(".pfm", CV_32FC3); }},
    {"SunRaster", "a.ras", [] { return noise(".sr", CV_8UC3); }},
    {"Radiance", "a.hdr", [] { return noise(".hdr", CV_32FC3); }},
    {"OpenExrFloatRgbaUncompressed", "a.exr",
     [] {
       return noise(".exr", CV_32FC4,
                    {cv::IMWRITE_EXR_TYPE, cv::IMWRITE_EXR_TYPE_FLOAT, cv::IMWRITE_EXR_COMPRESSION,
                     cv::IMWRITE_EXR_COMPRESSION_NO});
     }},
    {"Jp2SixteenBitRgba", "a.jp2", [] { return made("convert rgba.png -quality 0 jp2:out"); }},
    {"Jpeg2000Codestream", "a.j2k", [] { return codestreamOf(made("convert rgba.png -quality 0 jp2:out")); }},
};

// Each fits what its pixels may take with room for the most metadata allowed, and decodes.
TEST_P(LargestRealFiles, FitWithRoomForMetadata) {
  const Bytes bytes = GetParam().make();
  const auto declared = imageio::detail::headerSize(bytes);
  ASSERT_TRUE(declared.has_value());
  ASSERT_EQ(declared->width * declared->height, std::uint64_t(kSide) * kSide);
  EXPECT_EQ(imageio::detail::refusalOf(*declared, bytes, bytes.size() + imageio::detail::kMostMetadataBytes), "")
      << double(bytes.size()) / (kSide * kSide) << " bytes a pixel";
  test::TempDir dir;
  fixtures::writeBytes(dir / GetParam().fileName, bytes);
  imageio::Image image;
  ASSERT_TRUE(imageio::readImage(dir / GetParam().fileName, image));
  EXPECT_EQ(image.width, kSide);
  EXPECT_EQ(image.height, kSide);
}

INSTANTIATE_TEST_SUITE_P(EveryEncoder, LargestRealFiles, testing::ValuesIn(kLargestRealFiles),
                         [](const testing::TestParamInfo<RealFile>& info) { return info.param.name; });

// Writers tile a picture smaller than their tile in one whole tile: such tiles are judged with
// the picture, and read.
TEST(LargestRealFiles, SmallPicturesInWholeTilesDecode) {
  for (const int tile : {256, 1024}) {
    SCOPED_TRACE(tile);
    const Bytes bytes = made("convert rgb.ppm -resize 16x16 -define tiff:tile-geometry=" + std::to_string(tile) + "x" +
                             std::to_string(tile) + " tiff:out");
    test::TempDir dir;
    fixtures::writeBytes(dir / "a.tif", bytes);
    imageio::Image image;
    ASSERT_TRUE(imageio::readImage(dir / "a.tif", image));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 16);
  }
}

}  // namespace
