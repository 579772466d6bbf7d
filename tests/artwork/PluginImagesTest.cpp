/*
 * Checks the plug-in's image list against the images its views load and against the files shipped
 * with it. The list is compared as a set with a name list built here, and fixed sizes and the
 * sizes of normal and "-a" faces are checked. A value-parameterised suite, one case per listed
 * image, reads each resource through Qt and checks its format, size and how much of it is drawn. A
 * last test compares any SVG source's view box and default size with the listed size.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSvgRenderer>
#include <cctype>
#include <set>
#include <string>

#include "PluginArtwork.h"
#include "ResourceLocator.h"

namespace artwork {

void PrintTo(const ArtworkImage& image, std::ostream* out) {
  *out << image.name << " " << image.width << "x" << image.height;
}

}  // namespace artwork

namespace {

using artwork::ArtworkImage;

// Linear search of the image list; returns the first entry with this name, or nullptr if none has
// it.
const ArtworkImage* listed(std::string_view name) {
  for (const ArtworkImage& image : artwork::plugin::kImages) {
    if (image.name == name) return &image;
  }
  return nullptr;
}

// Every image the plug-in's views load by name.
std::set<std::string> namesThePlugInLoads() {
  // The set holds 45 names: these 6, two each for 7 stems, for blur levels 0 to 5 and for blur
  // types 1 to 4, and the 5 blur cursors.
  std::set<std::string> names{"mat-background.png",    "mat-button.png",
                              "mat-close.png",         "mat-cursor-triangle.png",
                              "mat-cursor-eraser.png", "mat-cursor_move.png"};
  // Each button has a normal face "stem.png" and a selected face "stem-a.png".
  const auto both = [&](const std::string& stem) {
    names.insert(stem + ".png");
    names.insert(stem + "-a.png");
  };
  for (const char* stem : {"mat-blur-mode-default", "mat-blur-mode-high", "mat-paint-foreground",
                           "mat-paint-background", "mat-paint-eraser", "mat-eraser", "mat-move"}) {
    both(stem);
  }
  for (int level = 0; level <= 5; ++level) both("mat-blur-" + std::to_string(level));
  for (int type = 1; type <= 4; ++type) both("mat-blur-type-" + std::to_string(type));
  for (int level = 1; level <= 5; ++level)
    names.insert("mat-cursor-blur-" + std::to_string(level) + ".png");
  return names;
}

class PluginImages : public testing::TestWithParam<ArtworkImage> {};

// Test case names allow only letters, digits and underscores, so the four-character extension is
// dropped and every other character becomes '_': "mat-blur-1-a.png" becomes "mat_blur_1_a".
std::string caseName(const testing::TestParamInfo<ArtworkImage>& info) {
  std::string name;
  for (char c : info.param.name.substr(0, info.param.name.size() - 4)) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

}  // namespace

TEST(PluginImageList, NamesEveryImageThePlugInLoads) {
  std::set<std::string> names;
  // Comparing sets fails on a missing or an extra name; a duplicated entry collapses and is not
  // caught here.
  for (const ArtworkImage& image : artwork::plugin::kImages) names.emplace(image.name);
  EXPECT_EQ(names, namesThePlugInLoads());
}

TEST(PluginImageList, KeepsTheSizesTheCodeReliesOn) {
  // Cursor hot spots are set in pixels of these sizes; the marker places its handles by 30 x 30.
  const ArtworkImage fixed[] = {
      {"mat-cursor-triangle.png", 16, 16}, {"mat-cursor-blur-1.png", 16, 16},
      {"mat-cursor-blur-5.png", 16, 16},   {"mat-cursor-eraser.png", 16, 16},
      {"mat-cursor_move.png", 26, 26},     {"mat-button.png", 30, 30},
      {"mat-background.png", 32, 32},
  };
  for (const ArtworkImage& want : fixed) {
    const ArtworkImage* image = listed(want.name);
    ASSERT_NE(image, nullptr) << want.name;
    EXPECT_EQ(image->width, want.width) << want.name;
    EXPECT_EQ(image->height, want.height) << want.name;
  }
  // A button swaps its normal and selected faces, so the two must agree.
  for (const ArtworkImage& image : artwork::plugin::kImages) {
    std::string name(image.name);
    // Only selected faces are checked, each against the normal face it swaps with.
    if (!name.ends_with("-a.png")) continue;
    // Swaps the six-character "-a.png" for ".png": "mat-move-a.png" looks up "mat-move.png".
    const ArtworkImage* normal = listed(name.replace(name.size() - 6, 6, ".png"));
    ASSERT_NE(normal, nullptr) << image.name;
    EXPECT_EQ(normal->width, image.width) << image.name;
    EXPECT_EQ(normal->height, image.height) << image.name;
  }
}

TEST_P(PluginImages, IsAPngOfItsListedSizeWithSomethingOnIt) {
  const ArtworkImage& image = GetParam();
  const std::filesystem::path path = bundle::findResource(image.name);
  // An empty path means the name is not among the resources.
  ASSERT_FALSE(path.empty()) << image.name << " is not among the resources";

  QImageReader reader(QString::fromStdString(path.string()));
  EXPECT_EQ(reader.format(), "png");
  // Converting to ARGB32 makes qAlpha read a real alpha channel whatever the PNG stores.
  const QImage picture = reader.read().convertToFormat(QImage::Format_ARGB32);
  // A failed read gives an empty image, so the size check fails and prints the reader's error.
  ASSERT_EQ(picture.size(), QSize(image.width, image.height)) << reader.errorString().toStdString();

  int covered = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) covered += qAlpha(picture.pixel(x, y)) > 0;
  }
  // At least a tenth of the pixels must have non-zero alpha: a 32 x 32 image needs 103 of its
  // 1024.
  EXPECT_GE(covered * 10, picture.width() * picture.height()) << "less than a tenth is drawn";
}

// Empty prefix: cases are named only by caseName.
INSTANTIATE_TEST_SUITE_P(, PluginImages, testing::ValuesIn(artwork::plugin::kImages), caseName);

TEST(PluginImageList, SourcesAreDrawnOnTheirOwnPixelGrid) {
  // A source drawn at another size would come out soft once scaled to its pixels.
  for (const ArtworkImage& image : artwork::plugin::kImages) {
    const std::string name(image.name);
    // The SVG source shares the PNG's stem, in the artwork directory given at build time.
    const QString svg = QString(TAMLIVO_PLUGIN_ARTWORK_DIR "/%1.svg")
                            .arg(QString::fromStdString(name.substr(0, name.size() - 4)));
    if (!QFile::exists(svg)) continue;  // shipped as a PNG
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid()) << name;
    // The view box must start at the origin and span exactly the listed pixels.
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, image.width, image.height)) << name;
    EXPECT_EQ(renderer.defaultSize(), QSize(image.width, image.height)) << name;
  }
}
