// The extensions the decoder lists are the ones it reads.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "ImageDecoder.h"
#include "TempDir.h"

namespace {

TEST(ReadableExtensions, TheListIsFixedAndHoldsNoGif) {
  const std::vector<std::string> expected = {"png", "jpg", "jpeg", "jpe", "bmp", "dib", "webp", "tif",
                                             "tiff", "pbm", "pgm", "ppm", "pnm", "pam", "pfm", "sr",
                                             "ras", "hdr", "pic", "exr", "jp2", "j2k", "raw", "arw"};
  EXPECT_EQ(imageio::readableExtensions(), expected);
}

TEST(ReadableExtensions, FilesWrittenUnderTheListedExtensionsDecode) {
  test::TempDir dir;
  const cv::Mat picture(6, 10, CV_8UC3, cv::Scalar(40, 120, 200));
  for (const char* type : {"png", "jpg", "jpeg", "bmp", "tif", "tiff"}) {
    const std::string path = (dir.path() / (std::string("p.") + type)).string();
    ASSERT_TRUE(cv::imwrite(path, picture)) << type;
    imageio::Image image;
    ASSERT_TRUE(imageio::readImage(path, image)) << type;
    EXPECT_EQ(image.width, 10) << type;
    EXPECT_EQ(image.height, 6) << type;
  }
}

}  // namespace
