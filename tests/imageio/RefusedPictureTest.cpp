// Pictures with a side at the codecs' limit and one over it, in every format whose header we read
// that can declare such a side (JPEG cannot: its sides have 16 bits). Some formats are decoded
// from a copy (EXR, PFM, Radiance, Sun raster); a refused picture must leave none in the shared
// /tmp, and neither may a decode that fails.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CreatedFiles.h"
#include "Decoders.h"
#include "ImageDecoder.h"
#include "InProcessDecoder.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kLimit = std::uint32_t{1} << 20;
// Our copies, and the codecs' own should they ever make one.
constexpr const char* kCopyPrefix = "picture.";
constexpr const char* kCodecsCopyPrefix = "__opencv_temp.";

void putBe16(Bytes& v, std::uint32_t x) {
  v.push_back(std::uint8_t(x >> 8));
  v.push_back(std::uint8_t(x));
}
void putBe32(Bytes& v, std::uint32_t x) {
  putBe16(v, x >> 16);
  putBe16(v, x);
}
void putLe32(Bytes& v, std::uint32_t x) {
  for (int shift = 0; shift < 32; shift += 8) v.push_back(std::uint8_t(x >> shift));
}
void append(Bytes& v, const std::string& text) { v.insert(v.end(), text.begin(), text.end()); }

// A real picture of one channel; the encoders write these sizes, the decoders read them.
Bytes encoded(const char* extension, int type, std::uint32_t width, std::uint32_t height) {
  return fixtures::encode(extension, cv::Mat(int(height), int(width), type, cv::Scalar::all(0.5)));
}

// The codec reads Radiance header lines in pieces of 127 bytes: a line that long after the
// format ends the header at the blank piece it leaves. A blank line and a size of 1 x 1 follow
// at the start of the pixels, where a reader of whole lines finds its header's end.
Bytes radianceWithALongLine(std::uint32_t width, std::uint32_t height) {
  Bytes v = encoded(".hdr", CV_32FC3, width, height);  // flat pixels, at either side's limit
  const std::string format = "FORMAT=32-bit_rle_rgbe\n";
  auto at = std::search(v.begin(), v.end(), format.begin(), format.end()) + std::ptrdiff_t(format.size());
  if (at >= v.end() || *at != '\n') throw std::runtime_error("no blank line after the format");
  at = v.insert(at, 127, 'C') + 128;
  at = std::find(at, v.end(), '\n') + 1;  // past the resolution
  const std::string decoy = "\n\n-Y 1 +X 1\n";
  v.insert(at, decoy.begin(), decoy.end());
  return v;
}

// libpng writes no side over 1000000: a header, with bytes enough after it for what it declares.
Bytes png(std::uint32_t width, std::uint32_t height) {
  Bytes v = fixtures::pngHeaderOnly(width, height);
  v.resize(v.size() + 8192);
  return v;
}

// The extended format's canvas, whose sides have 24 bits.
Bytes webp(std::uint32_t width, std::uint32_t height) {
  Bytes v;
  append(v, "RIFF");
  putLe32(v, 22);
  append(v, "WEBPVP8X");
  putLe32(v, 10);
  v.insert(v.end(), {0, 0, 0, 0});
  for (std::uint32_t side : {width - 1, height - 1}) {
    for (int shift = 0; shift < 24; shift += 8) v.push_back(std::uint8_t(side >> shift));
  }
  return v;
}

// SOC, a SIZ segment for one 8-bit component in one tile and a COD segment of one layer and no
// decomposition; no coded data.
Bytes codestream(std::uint32_t width, std::uint32_t height) {
  Bytes v = {0xFF, 0x4F, 0xFF, 0x51};
  putBe16(v, 41);
  putBe16(v, 0);
  for (std::uint32_t x : {width, height, 0u, 0u, width, height, 0u, 0u}) putBe32(v, x);
  putBe16(v, 1);
  v.insert(v.end(), {7, 1, 1, 0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 0, 4, 4, 0, 1, 0xFF, 0x90, 0, 10});
  v.insert(v.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9});
  return v;
}

Bytes jp2(std::uint32_t width, std::uint32_t height) {
  Bytes v = {0, 0, 0, 12, 'j', 'P', ' ', ' ', '\r', '\n', 0x87, '\n'};
  putBe32(v, 20);
  append(v, "ftypjp2 ");
  putBe32(v, 0);
  append(v, "jp2 ");
  putBe32(v, 30);
  append(v, "jp2h");
  putBe32(v, 22);
  append(v, "ihdr");
  putBe32(v, height);
  putBe32(v, width);
  v.insert(v.end(), {0, 1, 7, 7, 0, 0});
  const Bytes stream = codestream(width, height);
  putBe32(v, std::uint32_t(8 + stream.size()));
  append(v, "jp2c");
  v.insert(v.end(), stream.begin(), stream.end());
  return v;
}

struct Format {
  const char* name;
  Bytes (*make)(std::uint32_t width, std::uint32_t height);
  bool decodesAtTheLimit;  // a real picture rather than a header
};

const Format kFormats[] = {
    {"PNG", png, false},
    {"BMP", [](std::uint32_t w, std::uint32_t h) { return encoded(".bmp", CV_8UC1, w, h); }, true},
    {"WebP", webp, false},
    {"TIFF", [](std::uint32_t w, std::uint32_t h) { return encoded(".tiff", CV_8UC1, w, h); }, true},
    {"PGM", [](std::uint32_t w, std::uint32_t h) { return encoded(".pgm", CV_8UC1, w, h); }, true},
    {"PAM", [](std::uint32_t w, std::uint32_t h) { return encoded(".pam", CV_8UC1, w, h); }, true},
    {"PFM", [](std::uint32_t w, std::uint32_t h) { return encoded(".pfm", CV_32FC1, w, h); }, true},
    {"SunRaster", [](std::uint32_t w, std::uint32_t h) { return encoded(".sr", CV_8UC1, w, h); }, true},
    {"Radiance", [](std::uint32_t w, std::uint32_t h) { return encoded(".hdr", CV_32FC3, w, h); }, true},
    {"RadianceWithA127ByteHeaderLine", radianceWithALongLine, true},
    {"OpenEXR", [](std::uint32_t w, std::uint32_t h) { return encoded(".exr", CV_32FC1, w, h); }, true},
    {"JPEG2000Codestream", codestream, false},
    {"JP2", jp2, false},
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

// Copies of the bytes left in /tmp, where the codecs put them when nothing says otherwise.
int sharedCopiesOf(const Bytes& bytes) {
  int copies = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/tmp", ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kCopyPrefix) && !name.starts_with(kCodecsCopyPrefix)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    if (Bytes(std::istreambuf_iterator<char>(in), {}) == bytes) ++copies;
  }
  return copies;
}

// Where the codecs would put copies of their own: a folder of this test's, so that copies the
// encoders of tests running beside it make in /tmp are not taken for them. Set before the first
// decode, for the helper too, which is started with this environment.
const fs::path& copiesFolder() {
  static const test::TempDir folder;
  return folder.path();
}
const bool g_copiesGoToTheTestsFolder = [] {
  setenv("OPENCV_TEMP_PATH", copiesFolder().c_str(), 1);
  setenv("TMPDIR", copiesFolder().c_str(), 1);
  return true;
}();

// Copies made while the object lives: the codecs' own copies, or any of ours.
class CopiesMade {
 public:
  CopiesMade() : m_made(copiesFolder()) {}
  bool ok() const { return m_made.ok(); }
  std::vector<std::string> names() {
    std::vector<std::string> copies;
    for (const std::string& name : m_made.names()) {
      if (name.starts_with(kCopyPrefix) || name.starts_with(kCodecsCopyPrefix)) copies.push_back(name);
    }
    return copies;
  }

 private:
  test::CreatedFiles m_made;
};

class RefusedPictureLeavesNoCopy : public testing::TestWithParam<Format> {
 protected:
  test::TempDir dir;
};

// Each side of the picture at the limit - 1, the limit and the limit + 1; the other side 1.
TEST_P(RefusedPictureLeavesNoCopy, SideOverTheCodecsLimitIsRefusedFromTheHeader) {
  const Format& format = GetParam();
  for (const bool tall : {false, true}) {
    for (const std::uint32_t side : {kLimit - 1, kLimit, kLimit + 1}) {
      const std::uint32_t width = tall ? 1 : side, height = tall ? side : 1;
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
      const Bytes bytes = format.make(width, height);
      const auto declared = imageio::detail::headerSize(bytes);
      ASSERT_TRUE(declared.has_value());
      EXPECT_EQ(declared->width, width);
      EXPECT_EQ(declared->height, height);
      const bool overTheLimit = side > kLimit;
      EXPECT_EQ(!imageio::detail::refusalOf(*declared, bytes, bytes.size()).empty(), overTheLimit);

      const fs::path path = dir / "picture";
      fixtures::writeBytes(path, bytes);
      CopiesMade made;
      ASSERT_TRUE(made.ok());
      imageio::Image image;
      const std::uint64_t decodes = imageio::detail::decodesOnThisThread();
      const bool decoded = imageio::readImage(path, image);
      if (overTheLimit) {
        EXPECT_FALSE(decoded);
        EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes) << "the decoder was started";
      } else if (format.decodesAtTheLimit) {
        EXPECT_TRUE(decoded);
        EXPECT_EQ(image.width, int(width));
        EXPECT_EQ(image.height, int(height));
      }
      EXPECT_EQ(made.names(), std::vector<std::string>());
      EXPECT_EQ(sharedCopiesOf(bytes), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RefusedPictureLeavesNoCopy, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return info.param.name; });

// The formats decoded from a copy, and a picture of each.
struct DecodedFromACopy {
  const char* extension;
  int type;
};
constexpr DecodedFromACopy kDecodedFromACopy[] = {
    {".exr", CV_32FC1}, {".pfm", CV_32FC1}, {".hdr", CV_32FC3}, {".sr", CV_8UC1}};

// The codecs decode these formats only from a file: the copy they are given is in memory, so
// none reaches a disk, whether the picture decodes in the helper or in this process.
TEST_F(RefusedPictureLeavesNoCopy, CopiesAreMadeInMemory) {
  for (const auto& [extension, type] : kDecodedFromACopy) {
    SCOPED_TRACE(extension);
    const Bytes bytes = encoded(extension, type, 2, 3);
    const fs::path path = dir / (std::string("picture") + extension);
    fixtures::writeBytes(path, bytes);
    CopiesMade made;
    ASSERT_TRUE(made.ok());
    imageio::Image image;
    ASSERT_TRUE(imageio::decodeImage(bytes, "a", image));
    EXPECT_EQ(image.width, 2);
    ASSERT_TRUE(imageio::readImage(path, image)) << "in the helper, whose filter lets it read its copy";
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(made.names(), std::vector<std::string>());
  }
}

// A decode the codecs end by throwing, here for want of memory for the picture, leaves no copy;
// the Radiance codec also leaves its file open then, which is the copy's memory, not a file.
TEST_F(RefusedPictureLeavesNoCopy, ACodecThatThrowsLeavesNoCopy) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves address space past any limit on it";
#endif
  // 192 MiB decoded, from a file of 1 MiB: more than the C library keeps at hand.
  const Bytes radiance = encoded(".hdr", CV_32FC3, 4096, 4096);
  CopiesMade made;
  ASSERT_TRUE(made.ok());
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // Address space for the copy's reading, not for the picture.
    std::ifstream status("/proc/self/status");
    std::string key;
    rlim_t kilobytes = 0;
    while (status >> key && key != "VmSize:") status.ignore(256, '\n');
    status >> kilobytes;
    const rlimit limit{(kilobytes + 8 * 1024) * 1024, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    imageio::Image starved;
    if (imageio::decodeImage(radiance, "a.hdr", starved)) _exit(1);
    // Judged by name: this process has files of its own open there too (a log, under ctest).
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
      std::error_code unreadable;
      const std::string name = fs::read_symlink(fd.path(), unreadable).filename().string();
      if (name.starts_with(kCopyPrefix) || name.starts_with(kCodecsCopyPrefix)) _exit(3);
    }
    _exit(0);
  }
  int exit = -1;
  ASSERT_EQ(waitpid(child, &exit, 0), child);
  ASSERT_TRUE(WIFEXITED(exit)) << "the decode ended the process";
  EXPECT_EQ(WEXITSTATUS(exit), 0) << "1: decoded within the limit, 2: no limit set, 3: a copy left open";
  EXPECT_EQ(made.names(), std::vector<std::string>());
  imageio::Image image;
  EXPECT_TRUE(imageio::decodeImage(radiance, "a.hdr", image)) << "decodes with memory for it";
}

// The plug-in's worker and the main thread may decode at once: each decode has a copy of its own,
// none taken from under another.
TEST_F(RefusedPictureLeavesNoCopy, DecodesOnTwoThreadsEachHaveTheirOwnCopy) {
  constexpr int kRounds = 10;
  std::vector<Bytes> narrow, wide;
  for (const auto& [extension, type] : kDecodedFromACopy) {
    narrow.push_back(encoded(extension, type, 3, 2));
    wide.push_back(encoded(extension, type, 5, 2));
  }
  auto decodeEach = [](const std::vector<Bytes>& pictures, int width, int& decoded) {
    for (int round = 0; round < kRounds; ++round) {
      for (const Bytes& bytes : pictures) {
        imageio::Image image;
        decoded += imageio::decodeImage(bytes, "a", image) && image.width == width;
      }
    }
  };
  int first = 0, second = 0;
  std::thread other(decodeEach, std::cref(narrow), 3, std::ref(second));
  decodeEach(wide, 5, first);
  other.join();
  const int decodes = kRounds * int(std::size(kDecodedFromACopy));
  EXPECT_EQ(first, decodes);
  EXPECT_EQ(second, decodes);
}

}  // namespace
