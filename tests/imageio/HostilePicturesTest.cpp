// The hostile pictures: tiny files that pass the header checks while declaring pictures of up to
// 16384 x 16384 (all but one, which the JPEG 2000 packet bound now refuses from its header). Their small twins, the same bytes declaring a small size, show that the codecs
// take them as pictures rather than refusing them early.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

#include "HostilePictures.h"
#include "ImageDecoder.h"
#include "TempDir.h"

namespace fixtures {
void PrintTo(const HostilePicture& picture, std::ostream* os) { *os << picture.fileName; }
}  // namespace fixtures

namespace {

using fixtures::FileBytes;
using fixtures::HostilePicture;

std::string written(const test::TempDir& dir, const std::string& name, const FileBytes& bytes) {
  const std::string path = dir / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

class HostilePictures : public testing::TestWithParam<HostilePicture> {
 protected:
  test::TempDir m_dir;
};

TEST_P(HostilePictures, PassTheHeaderChecksAtTheirDeclaredSize) {
  const HostilePicture& picture = GetParam();
  const FileBytes bytes = picture.bytes();
  EXPECT_LT(bytes.size(), 32u * 1024) << "no longer tiny";
  EXPECT_GE(std::uint64_t(picture.width) * picture.height, std::uint64_t{1} << 27) << "no longer huge";
  int width = 0, height = 0;
  const std::string path = written(m_dir, picture.fileName, bytes);
  if (picture.refusedByHeader) {
    EXPECT_FALSE(imageio::readHeaderSize(path, width, height));
    const std::uint64_t decodes = imageio::detail::decodesOnThisThread();
    imageio::Image image;
    EXPECT_FALSE(imageio::readImage(path, image));
    EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes) << "a decoder was started";
    return;
  }
  ASSERT_TRUE(imageio::readHeaderSize(path, width, height));
  EXPECT_EQ(width, int(picture.width));
  EXPECT_EQ(height, int(picture.height));
}

TEST_P(HostilePictures, SmallTwinDecodesAtItsSize) {
  const HostilePicture& picture = GetParam();
  imageio::Image image;
  imageio::Refusal why;
  ASSERT_TRUE(imageio::readImage(written(m_dir, picture.fileName, picture.write(64, 48)), image, &why))
      << int(why.reason);
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 48);
}

INSTANTIATE_TEST_SUITE_P(ImageDecoder, HostilePictures, testing::ValuesIn(fixtures::hostilePictures()),
                         [](const testing::TestParamInfo<HostilePicture>& info) {
                           std::string name = info.param.fileName;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
