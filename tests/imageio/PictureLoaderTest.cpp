// The picture loader: a picture from outside is decoded off its owner's thread, once for the
// loaders that ask for it alike, fitted, upright and in the document's layout; the program's own
// pictures come at once; the newest request is the one taken.
#include "PictureLoader.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <opencv2/core.hpp>
#include <thread>
#include <utility>

#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "ResourceLocator.h"
#include "TempDir.h"
#include "TimeLimits.h"

namespace {

namespace fs = std::filesystem;
using Picture = std::shared_ptr<const imageio::FittedPicture>;

class PictureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "images");
    bundle::setResourceRoot(root.path());
  }
  void TearDown() override { bundle::setResourceRoot({}); }

  static std::string write(const fs::path& path, const cv::Mat& bgra) {
    fixtures::writeBytes(path, fixtures::encode(".png", bgra));
    return path.string();
  }
  static cv::Mat solid(int width, int height) { return cv::Mat(height, width, CV_8UC4, cv::Scalar(255, 0, 0, 255)); }

  // Asks as the owner's frames would, until the picture has come or a hang's limit passes.
  static bool arrives(imageio::PictureLoader& loader, Picture& picture) {
    const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
    while (!loader.take(picture)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  test::TempDir root, outside;
};

TEST_F(PictureLoaderTest, LoadersAskingAlikeShareOneDecodeOffTheirOwnersThread) {
  const std::string wide = write(outside / "wide.png", solid(3000, 1000));
  imageio::PictureLoader background, thumbnail;
  const std::uint64_t here = imageio::detail::decodesOnThisThread();
  const std::uint64_t all = imageio::detail::decodesInProcess();
  background.request(wide, 2048);
  thumbnail.request(wide, 2048);
  Picture a, b;
  ASSERT_TRUE(arrives(background, a));
  ASSERT_TRUE(arrives(thumbnail, b));
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b) << "decoded for each";
  EXPECT_EQ(imageio::detail::decodesInProcess() - all, 1u);
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), here);
  int width = 3000, height = 1000;
  imageio::fitSize(width, height, 2048);
  EXPECT_EQ(std::pair(a->width, a->height), std::pair(width, height));
  EXPECT_EQ(std::pair(a->judgedWidth, a->judgedHeight), std::pair(3000, 1000));
  EXPECT_FALSE(background.pending());
}

// Bottom row first, colour premultiplied; a JPEG turned by its EXIF orientation comes upright at
// its turned size, while its header declares it as stored.
TEST_F(PictureLoaderTest, PicturesComeInTheDocumentsLayoutUpright) {
  cv::Mat rows(2, 1, CV_8UC4);
  rows.at<cv::Vec4b>(0, 0) = {0, 0, 255, 255};  // red on top
  rows.at<cv::Vec4b>(1, 0) = {255, 0, 0, 128};  // half-transparent blue below
  imageio::FittedPicture picture;
  ASSERT_TRUE(imageio::readFittedPicture(write(outside / "rows.png", rows), 2048, picture));
  EXPECT_EQ(picture.rgba, (std::vector<std::uint8_t>{0, 0, 128, 128, 255, 0, 0, 255}));

  const fs::path turned = outside / "turned.jpg";
  fixtures::writeBytes(turned, fixtures::jpegWithOrientation(cv::Mat(20, 40, CV_8UC3, cv::Scalar(255, 0, 0)), 6));
  ASSERT_TRUE(imageio::readFittedPicture(turned, 2048, picture));
  EXPECT_EQ(std::pair(picture.width, picture.height), std::pair(20, 40));
  EXPECT_EQ(std::pair(picture.judgedWidth, picture.judgedHeight), std::pair(40, 20));
}

// A file rewritten in place, at its own size, is another picture once its time of change differs:
// by whole seconds, or within the same second. A loader that still wants the old decode does not
// hand it on.
TEST_F(PictureLoaderTest, AFileRewrittenAtItsSizeIsDecodedAgain) {
  const fs::path path = outside / "rewritten.bmp";
  struct stat first {};
  const auto rewrite = [&](const cv::Scalar& bgr, std::time_t seconds, long nanoseconds) {
    fixtures::writeBytes(path, fixtures::encode(".bmp", cv::Mat(4, 6, CV_8UC3, bgr)));
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_EQ(std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec), std::pair(seconds, nanoseconds));
    if (first.st_ino == 0) first = st;
    ASSERT_EQ(std::tuple(st.st_dev, st.st_ino, st.st_size), std::tuple(first.st_dev, first.st_ino, first.st_size));
  };
  const auto decoded = [&](Picture& picture) {
    imageio::PictureLoader loader;
    loader.request(path, 2048);
    ASSERT_TRUE(loader.wait(picture));
    ASSERT_TRUE(picture);
  };
  const std::time_t then = std::time(nullptr) - 3600;
  ASSERT_NO_FATAL_FAILURE(rewrite(cv::Scalar(255, 0, 0), then, 100));
  imageio::PictureLoader holder;
  holder.request(path, 2048);
  Picture old;
  ASSERT_NO_FATAL_FAILURE(decoded(old));
  EXPECT_EQ(old->rgba[2], 255) << "the first picture is blue";

  struct Rewrite {
    const char* how;
    cv::Scalar bgr;
    std::time_t seconds;
    long nanoseconds;
  } const rewrites[] = {{"a second later", cv::Scalar(0, 255, 0), then + 1, 100},
                        {"within the same second", cv::Scalar(0, 0, 255), then, 200}};
  for (const Rewrite& again : rewrites) {
    SCOPED_TRACE(again.how);
    ASSERT_NO_FATAL_FAILURE(rewrite(again.bgr, again.seconds, again.nanoseconds));
    Picture now;
    ASSERT_NO_FATAL_FAILURE(decoded(now));
    EXPECT_NE(now, old) << "the old decode was handed on";
    const std::vector<std::uint8_t> rgba = {std::uint8_t(again.bgr[2]), std::uint8_t(again.bgr[1]),
                                            std::uint8_t(again.bgr[0]), 255};
    EXPECT_EQ(std::vector<std::uint8_t>(now->rgba.begin(), now->rgba.begin() + 4), rgba);
  }
}

TEST_F(PictureLoaderTest, TheNewestRequestIsTakenAndTheProgramsOwnPicturesComeAtOnce) {
  const std::string older = write(outside / "older.png", solid(40, 20));
  const std::string newer = write(outside / "newer.png", solid(10, 10));
  imageio::PictureLoader loader;
  Picture picture;
  loader.request(older, 2048);
  loader.request(newer, 2048);
  ASSERT_TRUE(arrives(loader, picture));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 10);
  EXPECT_FALSE(loader.take(picture)) << "taken twice";

  loader.request(older, 2048);
  loader.cancel();
  EXPECT_FALSE(loader.pending());
  EXPECT_FALSE(loader.wait(picture));

  const std::string own = write(root / "images" / "own.png", solid(8, 4));
  loader.request(own, 2048);
  ASSERT_TRUE(loader.take(picture)) << "the program's own picture did not come at once";
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(8, 4));
  loader.request(own, 4);
  ASSERT_TRUE(loader.take(picture));
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(4, 2));
  EXPECT_EQ(picture->rgba.size(), std::size_t(4 * 2 * 4));

  loader.request((outside / "missing.png").string(), 2048);
  ASSERT_TRUE(arrives(loader, picture));
  EXPECT_FALSE(picture);
}

}  // namespace
