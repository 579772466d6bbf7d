/*
 * Renders sprites, nine-slice sprites and labels into RenderedScene's 200 × 100 window and probes
 * single pixels to check placement, flipping, tinting, slice stretching and the bounds of drawn
 * text. It also checks that the UTF-8 decoder replaces bad bytes. writePng writes each test
 * picture into a temporary folder, and the nodes' create functions load it back by path.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <string>

#include "Director.h"
#include "RenderedScene.h"
#include "GLView.h"
#include "Label.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "TempDir.h"
#include "internal/FontFace.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// A PNG of w × h from RGBA texels, top row first.
std::string writePng(const test::TempDir& dir, const char* name, int w, int h, const std::vector<Rgba>& texels) {
  // OpenCV keeps four-channel images as BGRA, so red and blue are swapped on the way in. Rows are
  // filled from the top, in the same order as the texels.
  cv::Mat image(h, w, CV_8UC4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgba& t = texels[std::size_t(y * w + x)];
      image.at<cv::Vec4b>(y, x) = {t[2], t[1], t[0], t[3]};
    }
  }
  const std::string path = (dir / name).string();
  cv::imwrite(path, image);
  return path;
}

class SceneNodeRender : public scenetest::RenderedScene {
 protected:
  struct Probe {
    int x, y;
    Rgba colour;
  };
  // Colours compare exactly, and a failing probe reports its coordinates.
  void expectPixels(std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) EXPECT_EQ(window.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  // Allows one unit per channel for rounding in blended results.
  static void expectNear(const Rgba& got, const Rgba& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1) << "component " << i;
  }

  test::TempDir dir;
};

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

}  // namespace

TEST_F(SceneNodeRender, SpriteShowsItsFileUprightFlippedAndTinted) {
  // The 2 × 2 texels are scaled by 8 to 16 × 16 pixels, covering 10..25 on both axes. Window
  // pixels count y upward, so the top row (red, green) shows at y = 24 and the bottom row at y =
  // 11.
  scene::Sprite* sprite = scene::Sprite::create(writePng(dir, "quad.png", 2, 2, {kRed, kGreen, kBlue, kWhite}));
  ASSERT_NE(sprite, nullptr);
  sprite->setAnchorPoint({0, 0});
  sprite->setPosition({10, 10});
  sprite->setScale(8);
  scene->addChild(sprite);

  frame();
  expectPixels({{11, 24, kRed}, {24, 24, kGreen}, {11, 11, kBlue}, {24, 11, kWhite}, {9, 11, kBlack},
                {26, 24, kBlack}, {11, 9, kBlack}, {24, 26, kBlack}});

  sprite->setFlipY(true);
  frame();
  expectPixels({{11, 24, kBlue}, {11, 11, kRed}});

  sprite->setFlipY(false);
  sprite->setColor({255, 0, 0});
  // The white texel, tinted red at opacity 128 over the black window, comes out as about (128, 0,
  // 0), checked to within 1 per channel.
  sprite->setOpacity(128);
  frame();
  expectNear(window.pixel(24, 11), {128, 0, 0, 255});
}

TEST_F(SceneNodeRender, NineSliceCoversItsPreferredSize) {
  std::vector<Rgba> texels(30 * 10, kWhite);
  scene::Scale9Sprite* slices = scene::Scale9Sprite::create(writePng(dir, "bar.png", 30, 10, texels));
  ASSERT_NE(slices, nullptr);
  // With the anchor left as it is, the 90 × 30 box centres on (100, 50) and spans x 55..144 and y
  // 35..64. The probes check just inside that box and one pixel outside it.
  slices->setPreferredSize({90, 30});
  slices->setPosition({100, 50});
  scene->addChild(slices);
  frame();
  expectPixels({{55, 35, kWhite}, {144, 35, kWhite}, {55, 64, kWhite}, {144, 64, kWhite}, {100, 50, kWhite},
                {54, 50, kBlack}, {145, 50, kBlack}, {100, 34, kBlack}, {100, 65, kBlack}});
}

TEST_F(SceneNodeRender, NineSliceKeepsItsCorners) {
  // A 30 × 10 picture: a red 5-pixel frame column on each side, green in the middle.
  std::vector<Rgba> texels(30 * 10, kGreen);
  for (int y = 0; y < 10; ++y) {
    for (int x : {0, 1, 2, 3, 4, 25, 26, 27, 28, 29}) texels[std::size_t(y * 30 + x)] = kRed;
  }
  scene::Scale9Sprite* slices =
      scene::Scale9Sprite::create(writePng(dir, "frame.png", 30, 10, texels), scene::Rect(5, 0, 20, 10));
  ASSERT_NE(slices, nullptr);
  slices->setAnchorPoint({0, 0});
  slices->setPreferredSize({90, 10});
  scene->addChild(slices);
  frame();
  expectPixels({{3, 5, kRed}, {7, 5, kGreen}, {82, 5, kGreen}, {86, 5, kRed}});
}

TEST_F(SceneNodeRender, LabelIsAsWideAsItsAdvancesAndInksInsideItsBox) {
  scene::Label* label = scene::Label::create("Ag", "DejaVu Sans", 24);
  ASSERT_NE(label, nullptr);
  // The family name resolves to a font file. FreeType then reads that same file, so the expected
  // width comes from the glyphs actually used.
  EXPECT_NE(label->fontFile().find("DejaVuSans"), std::string::npos) << label->fontFile();

  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, label->fontFile().c_str(), 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, 24);
  double advances = 0;
  for (char c : {'A', 'g'}) {
    FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT);
    // FreeType advances are in 26.6 fixed point, hence the division by 64.
    advances += face->glyph->advance.x / 64.0;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  EXPECT_NEAR(label->contentSize().width, advances, 1);

  label->setAnchorPoint({0, 0});
  label->setPosition({20, 20});
  scene->addChild(label);
  frame();
  const int w = int(label->contentSize().width), h = int(label->contentSize().height);
  int inside = 0;
  // Every non-black pixel in the window's lower-left 200 × 100 must fall in the label's box at
  // (20, 20). More than 20 inked pixels shows that text was drawn at all.
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Rgba p = window.pixel(x, y);
      if (p == kBlack) continue;
      const bool inBox = x >= 20 && x < 20 + w && y >= 20 && y < 20 + h;
      EXPECT_TRUE(inBox) << x << "," << y;
      inside += inBox;
    }
  }
  EXPECT_GT(inside, 20);

  // An empty string shrinks the content to zero and leaves the glyphs' old place black.
  label->setString("");
  EXPECT_EQ(label->contentSize(), (scene::Size{0, 0}));
  frame();
  EXPECT_EQ(window.pixel(25, 30), kBlack);
}

TEST(SceneLabelText, InvalidUtf8BecomesReplacementCharacters) {
  // 0xff can start no sequence, a lone 0xc3 lacks its continuation byte, and the overlong pair
  // 0xc0 0xaf yields one U+FFFD per byte.
  EXPECT_EQ(scene::detail::decodeUtf8("a\xff" "b"), U"a\uFFFDb");
  EXPECT_EQ(scene::detail::decodeUtf8("\xc3\xa9"), U"\u00e9");
  EXPECT_EQ(scene::detail::decodeUtf8("\xc3"), U"\uFFFD");
  EXPECT_EQ(scene::detail::decodeUtf8("\xc0\xaf"), U"\uFFFD\uFFFD");  // overlong
}
