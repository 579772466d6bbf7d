// Why the decoder refused a file, as far as the user can act on it: the system's error on opening
// or reading it (errno), a file that is none, or its declared size against each of the limits, with
// the size and the limit, or a JPEG 2000's packets against the most the decoder takes. Everything
// else is undecodable, and a picture that decodes has no reason.
// The system's read is wrapped at link time, so that a read can fail as a failing disk's does.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "Decoders.h"
#include "HeldToFileModes.h"
#include "HostilePictures.h"
#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {
bool g_readsFail = false;
}  // namespace

extern "C" {
ssize_t __real_pread(int fd, void* buffer, size_t count, off_t offset);
ssize_t __wrap_pread(int fd, void* buffer, size_t count, off_t offset) {
  if (!g_readsFail) return __real_pread(fd, buffer, count, offset);
  errno = EIO;
  return -1;
}
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Reason = imageio::Refusal::Reason;

fs::path write(const fs::path& path, const Bytes& bytes) {
  fixtures::writeBytes(path, bytes);
  return path;
}

fs::path text(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

Bytes photo() { return fixtures::encode(".png", cv::Mat(30, 40, CV_8UC3, cv::Scalar(20, 120, 220))); }

struct Row {
  const char* name;
  std::function<fs::path(const fs::path& dir)> make;
  imageio::Refusal expected;
  bool readsFail = false;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    {"Decodes", [](const fs::path& d) { return write(d / "photo.png", photo()); }, {}},
    {"Missing", [](const fs::path& d) { return d / "missing.png"; },
     {.reason = Reason::SystemError, .error = ENOENT}},
    {"Unreadable",
     [](const fs::path& d) {
       const fs::path path = write(d / "locked.png", photo());
       fs::permissions(path, fs::perms::none);
       return path;
     },
     {.reason = Reason::SystemError, .error = EACCES}},
    {"FolderNamedLikeAPicture",
     [](const fs::path& d) {
       fs::create_directory(d / "folder.jpg");
       return d / "folder.jpg";
     },
     {.reason = Reason::SystemError, .error = EISDIR}},
    {"Fifo",
     [](const fs::path& d) {
       EXPECT_EQ(::mkfifo((d / "pipe.png").c_str(), 0600), 0);
       return d / "pipe.png";
     },
     {.reason = Reason::NotAFile}},
    {"ReadFails", [](const fs::path& d) { return write(d / "photo.png", photo()); },
     {.reason = Reason::SystemError, .error = EIO}, true},
    {"OverThePixelCap", [](const fs::path& d) { return write(d / "huge.png", fixtures::pngHeaderOnly(20000, 20000)); },
     {.reason = Reason::TooManyPixels, .width = 20000, .height = 20000, .limit = imageio::kMaxPixels}},
    {"OverTheCodecsSide",
     [](const fs::path& d) { return write(d / "wide.png", fixtures::pngHeaderOnly(1048577, 1)); },
     {.reason = Reason::SideTooLong, .width = 1048577, .height = 1, .limit = imageio::detail::kMaxCodecSide}},
    // 16 bits a sample at most: 6 bytes a pixel, 1.18 GB decoded within the pixel cap.
    {"OverTheDecodedBytes", [](const fs::path& d) { return text(d / "deep.ppm", "P6\n16384 12000\n65535\n......"); },
     {.reason = Reason::TooManyBytes, .width = 16384, .height = 12000, .limit = imageio::detail::kMaxDecodedBytes,
      .bytesPerPixel = 6}},
    // Smallest precincts: a million packets a component, where the decoder takes 250000.
    {"Jpeg2000OfTooManyPackets",
     [](const fs::path& d) { return write(d / "precincts.jp2", fixtures::jpeg2000TinyPrecincts(2000, 2000)); },
     {.reason = Reason::TooManyPackets, .width = 2000, .height = 2000, .limit = 250000}},
    {"Damaged",
     [](const fs::path& d) {
       Bytes half = fixtures::encode(".png", cv::Mat(300, 400, CV_8UC3, cv::Scalar(1, 2, 3)));
       half.resize(half.size() / 2);
       return write(d / "half.png", half);
     },
     {.reason = Reason::Undecodable}},
    {"JpegCutInHalf",
     [](const fs::path& d) {
       Bytes half = fixtures::encode(".jpg", cv::Mat(300, 400, CV_8UC3, cv::Scalar(1, 2, 3)));
       half.resize(half.size() / 2);
       return write(d / "half.jpg", half);
     },
     {.reason = Reason::Undecodable}},
    {"NoPicture", [](const fs::path& d) { return text(d / "notes.png", "Shopping list: bread, milk.\n"); },
     {.reason = Reason::Undecodable}},
    {"SizeOfNothing", [](const fs::path& d) { return write(d / "empty.png", fixtures::pngHeaderOnly(0, 5)); },
     {.reason = Reason::Undecodable}},
};

class RefusalReason : public testing::TestWithParam<Row> {};

TEST_P(RefusalReason, SaysWhyTheFileWasNotDecoded) {
  const Row& row = GetParam();
  test::TempDir dir;
  const fs::path path = row.make(dir.path());
  // As a user is, even as root: a file of mode 000 cannot be read.
  const test::HeldToFileModes held;
  g_readsFail = row.readsFail;
  imageio::Image image;
  imageio::Refusal why{.reason = Reason::Undecodable, .error = -1};
  const bool decoded = imageio::readImage(path.string(), image, &why);
  g_readsFail = false;

  EXPECT_EQ(decoded, row.expected.reason == Reason::None);
  EXPECT_EQ(int(why.reason), int(row.expected.reason));
  EXPECT_EQ(why.error, row.expected.error);
  EXPECT_EQ(why.width, row.expected.width);
  EXPECT_EQ(why.height, row.expected.height);
  EXPECT_EQ(why.limit, row.expected.limit);
  EXPECT_EQ(why.bytesPerPixel, row.expected.bytesPerPixel);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusalReason, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
