// Pictures of the resources folder decode in the program, into the pixels the decoder helper
// gives, and never through the helper; a path that only looks like one of them (it leads out of
// the folder) is refused rather than decoded in the program.
#include "BundledImage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "ImageToBuffer.h"
#include "ResourceLocator.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using Buffer = std::vector<std::uint8_t>;

// Half-transparent noise, so that every layout's rounding shows.
cv::Mat noise(int width, int height) {
  cv::Mat bgra(height, width, CV_8UC4);
  cv::randu(bgra, cv::Scalar::all(0), cv::Scalar::all(256));
  return bgra;
}

class BundledImage : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "images");
    bundle::setResourceRoot(root.path());
  }
  void TearDown() override { bundle::setResourceRoot({}); }

  fs::path write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fixtures::writeBytes(path, bytes);
    return path;
  }

  test::TempDir root, outside;
};

// Every layout a caller keeps, from files whose decoders differ: the same bytes as the helper's,
// none of them decoded by it.
TEST_F(BundledImage, GivesTheHelpersPixelsWithoutAskingIt) {
  cv::Mat bgr(20, 40, CV_8UC3, cv::Scalar(255, 0, 0));
  bgr(cv::Rect(0, 0, 20, 20)).setTo(cv::Scalar(0, 0, 255));
  cv::Mat deep(7, 9, CV_16UC4);
  cv::randu(deep, cv::Scalar::all(0), cv::Scalar::all(65536));
  const std::vector<fs::path> files = {
      write(root / "images" / "noise.png", fixtures::encode(".png", noise(13, 5))),
      write(root / "images" / "turned.jpg", fixtures::jpegWithOrientation(bgr, 6)),
      write(root / "deep.png", fixtures::encode(".png", deep)),
  };
  const imageio::PixelLayout layouts[] = {{}, {.bottomRowFirst = true, .premultiplied = true}, {.premultiplied = true}};
  for (const fs::path& file : files) {
    for (const imageio::PixelLayout layout : layouts) {
      SCOPED_TRACE(file.filename().string() + (layout.bottomRowFirst ? " bottom row first" : "") +
                   (layout.premultiplied ? " premultiplied" : ""));
      const auto into = [](Buffer& buffer, int& width, int& height) {
        return [&](int w, int h) {
          width = w, height = h;
          buffer.resize(std::size_t(w) * h * 4);
          return buffer.data();
        };
      };
      Buffer helper, bundled;
      int hw = 0, hh = 0, bw = 0, bh = 0;
      ASSERT_TRUE(imageio::readImage(file, into(helper, hw, hh), layout));
      const std::uint64_t decodes = imageio::detail::decodesOnThisThread();
      ASSERT_TRUE(imageio::readBundledImage(file, into(bundled, bw, bh), layout));
      int sw = 0, sh = 0;
      ASSERT_TRUE(imageio::readBundledImageSize(file, sw, sh));
      EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes) << "a bundle picture went to the helper";
      EXPECT_EQ((std::pair{bw, bh}), (std::pair{hw, hh}));
      EXPECT_EQ((std::pair{sw, sh}), (std::pair{hw, hh}));
      EXPECT_TRUE(bundled == helper) << "the pixels differ from the helper's";
    }
  }
}

// The document library's reads of resources (backgrounds, thumbnails), by name or by path: the
// program's own pictures, decoded here. The same picture outside the folder goes to the helper.
TEST_F(BundledImage, TheDocumentLibrarysResourcesDecodeInTheProgram) {
  const fs::path own = write(root / "images" / "paper.png", fixtures::encode(".png", noise(6, 4)));
  const fs::path copy = outside / "paper.png";
  fs::copy_file(own, copy);
  const auto decode = [](const char* name, bool fromResource) {
    int width = 0, height = 0;
    EXPECT_EQ(GetImageInfo(name, fromResource, &width, &height, nullptr, 1), 0);
    Buffer pixels(std::size_t(width) * height * 4);
    EXPECT_EQ(GetImageInfo(name, fromResource, &width, &height, pixels.data(), 1), 0);
    return pixels;
  };
  const std::uint64_t decodes = imageio::detail::decodesOnThisThread();
  const Buffer byName = decode("paper.png", true);
  const Buffer byPath = decode(own.c_str(), false);
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes) << "a resource went to the helper";
  const Buffer outsideCopy = decode(copy.c_str(), false);
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes + 2);
  EXPECT_TRUE(byName == outsideCopy);
  EXPECT_TRUE(byPath == outsideCopy);
}

// What reaches the folder only by its name is no file of the program's: no outside picture is
// decoded in the program.
TEST_F(BundledImage, PathsLeadingOutOfTheFolderAreRefused) {
  const fs::path picture = write(outside / "photo.png", fixtures::encode(".png", noise(4, 4)));
  write(root / "images" / "own.png", fixtures::encode(".png", noise(4, 4)));
  fs::create_symlink(picture, root / "images" / "link.png");
  fs::create_symlink(outside.path(), root / "linked");
  fs::create_symlink(root / "images" / "own.png", root / "alias.png");
  ASSERT_EQ(::mkfifo((root / "images" / "pipe.png").c_str(), 0600), 0);
  struct Case {
    const char* what;
    fs::path path;
    bool inside;  // its real location is in the folder
    bool decoded;
  };
  const Case cases[] = {
      {"a file of the folder", root / "images" / "own.png", true, true},
      {"a link to a file of the folder", root / "alias.png", true, true},
      {"a path through ..", root / "images" / ".." / ".." / outside.path().filename() / "photo.png", false, false},
      {"a link out of the folder", root / "images" / "link.png", false, false},
      {"a file in a linked folder outside", root / "linked" / "photo.png", false, false},
      {"an outside file", picture, false, false},
      {"a FIFO in the folder", root / "images" / "pipe.png", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    imageio::Image image;
    int width = 0, height = 0;
    EXPECT_EQ(imageio::isBundledFile(c.path), c.inside);
    EXPECT_EQ(imageio::readBundledImage(c.path, image), c.decoded);
    EXPECT_EQ(imageio::readBundledImageSize(c.path, width, height), c.decoded);
  }
  // A resource name of the document library that reaches an outside picture through a link: the
  // helper decodes it.
  int width = 0, height = 0;
  const std::uint64_t decodes = imageio::detail::decodesOnThisThread();
  EXPECT_EQ(GetImageInfo("link.png", true, &width, &height, nullptr, 1), 0);
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes + 1);

  // Without a resources folder nothing is the program's.
  bundle::setResourceRoot(root / "missing");
  imageio::Image image;
  EXPECT_FALSE(imageio::readBundledImage(root / "images" / "own.png", image));
}

// A folder beside the resources folder whose name begins with the folder's is not part of it,
// whether the folder is named with a closing '/' or without.
TEST_F(BundledImage, AFolderBesideItNamedLikeItIsNotTheProgramsOwn) {
  fs::create_directories(outside / "resources" / "images");
  fs::create_directories(outside / "resources-old" / "images");
  const fs::path own = write(outside / "resources" / "images" / "own.png", fixtures::encode(".png", noise(3, 2)));
  const fs::path beside =
      write(outside / "resources-old" / "images" / "own.png", fixtures::encode(".png", noise(3, 2)));
  for (const fs::path& root : {outside / "resources", fs::path((outside / "resources").string() + "/")}) {
    SCOPED_TRACE(root.string());
    bundle::setResourceRoot(root);
    imageio::Image image;
    EXPECT_TRUE(imageio::isBundledFile(own));
    EXPECT_TRUE(imageio::readBundledImage(own, image));
    EXPECT_FALSE(imageio::isBundledFile(beside));
    EXPECT_FALSE(imageio::readBundledImage(beside, image));
    int width = 0, height = 0;
    EXPECT_FALSE(imageio::readBundledImageSize(beside, width, height));
  }
}

// A resources folder reached through a link (an installation that links its share folder) still
// holds the program's pictures.
TEST_F(BundledImage, AFolderReachedThroughALinkIsTheProgramsOwn) {
  write(root / "images" / "own.png", fixtures::encode(".png", noise(3, 2)));
  fs::create_symlink(root.path(), outside / "resources");
  bundle::setResourceRoot(outside / "resources");
  imageio::Image image;
  ASSERT_TRUE(imageio::readBundledImage(outside / "resources" / "images" / "own.png", image));
  EXPECT_EQ((std::pair{image.width, image.height}), (std::pair{3, 2}));
  ASSERT_TRUE(imageio::readBundledImage(root / "images" / "own.png", image));
}

}  // namespace
