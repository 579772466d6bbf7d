// The plug-in's images as its views load them.

#include <gtest/gtest.h>

#include <QImage>
#include <QToolButton>
#include <cctype>

#include "LoadBundleImage.h"
#include "PluginArtwork.h"

namespace artwork {
// Lets gtest print a failing parameter as its name and size, such as "name 40x40", instead of its
// raw bytes.
void PrintTo(const ArtworkImage& image, std::ostream* out) {
  *out << image.name << " " << image.width << "x" << image.height;
}
}  // namespace artwork

namespace {

using artwork::ArtworkImage;

class PluginImages : public testing::TestWithParam<ArtworkImage> {};

TEST_P(PluginImages, LoadBundleImageGivesTheListedPicture) {
  const ArtworkImage& listed = GetParam();
  const QPixmap pixmap = LoadBundleImage(QString::fromUtf8(listed.name.data(), static_cast<int>(listed.name.size())));
  ASSERT_FALSE(pixmap.isNull());
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(listed.width, listed.height));
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
  }
  // At least a tenth of the pixels must have nonzero alpha: a 40 x 40 image has 1600 pixels, so
  // drawn * 10 >= 1600 needs 160 drawn pixels.
  EXPECT_GE(drawn * 10, image.width() * image.height());
}

INSTANTIATE_TEST_SUITE_P(, PluginImages, testing::ValuesIn(artwork::plugin::kImages),
                         [](const testing::TestParamInfo<ArtworkImage>& info) {
                           std::string name;
                           // Each test is named after the image with its last four characters
                           // dropped and each non-alphanumeric character made '_', so
                           // "mat-button.png" gives "mat_button".
                           for (char c : info.param.name.substr(0, info.param.name.size() - 4)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

TEST(PluginImageLoading, MissingNameGivesNullPixmapAndAnIconlessButton) {
  EXPECT_TRUE(LoadBundleImage("mat-not-there.png").isNull());
  EXPECT_TRUE(LoadBundleImage("../mat-button.png").isNull()) << "only bare names";
  QToolButton button;
  // An existing name gives the button an icon; a missing name afterwards clears that icon rather
  // than leaving the old one.
  setButtonImage(&button, "mat-button.png");
  EXPECT_FALSE(button.icon().isNull());
  setButtonImage(&button, "mat-not-there.png");
  EXPECT_TRUE(button.icon().isNull());
}

}  // namespace
