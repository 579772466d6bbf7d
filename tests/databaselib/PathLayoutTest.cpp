/*
 * Lays text along a cubic Bézier path: GetPathSamples turns the format's four control points into
 * 1001 points, GetPathAngle gives the direction at a sample, and GetPathPoints puts each character
 * on a sample according to alignment and spacing. The fixture loads DejaVu Sans at size 72 and
 * samples the default path in SetUp, so a test that moves control points must resample before
 * calling layout. Alignment 0 is left, 1 centred and 2 right. Results are checked by the sample a
 * character sits on and by widths taken from the font's bounding boxes.
 */
#include <cmath>

#include "RenderText.h"
#include "TestFonts.h"
#include "TextureFont.h"

namespace {

TEXT_DRAWING_FORMAT defaultPath() {
  TEXT_DRAWING_FORMAT f;
  // All four control points lie on y = 100 from x = 0 to x = 800, so the default path is a
  // straight segment 800 long.
  f.BPx0 = 0, f.BPy0 = 100, f.BPx1 = 50, f.BPy1 = 100;
  f.BPx2 = 700, f.BPy2 = 100, f.BPx3 = 800, f.BPy3 = 100;
  f.Spacing = 1;
  return f;
}

class PathLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(font.Init(DejaVuSansFile(), 72, 0));
    samples = GetPathSamples(&format);
  }

  // The EXPECT fails the test on a nonzero return but still hands back whatever was placed.
  std::vector<CHARACTER_INFO> layout(const std::wstring& text, int align, float spacing = 1) {
    std::vector<CHARACTER_INFO> out;
    EXPECT_EQ(GetPathPoints(&format, text, out, align, spacing, font.GetTextureFont()), 0);
    return out;
  }

  int sampleOf(const CHARACTER_INFO& c) const {
    for (std::size_t k = 0; k < samples.size(); ++k) {
      // Matching uses exact float equality, so -1 means the character sits on none of the samples.
      if (samples[k].x == c.position.x && samples[k].y == c.position.y) return int(k);
    }
    return -1;
  }

  // The right edge of the text's bounding box serves as its width.
  float boxRight(const wchar_t* text) { return font.GetTextureFont()->BBox(text).Upper().Xf(); }

  CRenderFont font;
  TEXT_DRAWING_FORMAT format = defaultPath();
  std::vector<skpoint> samples;
};

TEST_F(PathLayout, DefaultPathHas1001SamplesEndingAtItsEndPoint) {
  ASSERT_EQ(samples.size(), 1001u);
  EXPECT_EQ(samples[0].x, 0);
  EXPECT_EQ(samples[0].y, 100);
  EXPECT_EQ(samples[1000].x, 800);
  EXPECT_EQ(samples[1000].y, 100);
  float length = 0;
  // Summing the chords between neighbouring samples gives the path length, 800 for the straight
  // default path.
  for (std::size_t k = 1; k < samples.size(); ++k) length += std::hypot(samples[k].x - samples[k - 1].x, samples[k].y - samples[k - 1].y);
  EXPECT_NEAR(length, 800, 0.5);
  EXPECT_FLOAT_EQ(GetPathAngle(0, samples), 0);
  EXPECT_FLOAT_EQ(GetPathAngle(1000, samples), 0);
}

TEST_F(PathLayout, AnglesFollowTheCurve) {
  // With the second control point straight above the start, the path leaves in the -y direction,
  // an angle of -π / 2.
  format.BPx1 = 0, format.BPy1 = 0;  // leaves the start straight up (y decreasing)
  samples = GetPathSamples(&format);
  EXPECT_NEAR(GetPathAngle(0, samples), -M_PI / 2, 0.02);
  const std::vector<CHARACTER_INFO> placed = layout(L"A", 0);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_NEAR(placed[0].angle, -M_PI / 2, 0.02);
  EXPECT_EQ(placed[0].character, L"A");
}

TEST_F(PathLayout, OneCentredCharacterLandsBeforeHalfThePath) {
  const std::vector<CHARACTER_INFO> placed = layout(L"T", 1);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(sampleOf(placed[0]), 516);
  EXPECT_NEAR(placed[0].position.x, 398.66, 0.01);
}

TEST_F(PathLayout, CentredTextSpreadsEvenlyAroundTheMiddle) {
  const std::vector<CHARACTER_INFO> placed = layout(L"HHHH", 1);
  ASSERT_EQ(placed.size(), 4u);
  // At spacing 1 the gap after a character is a quarter of T's width, as the space test below also
  // shows.
  const float width = boxRight(L"H") + boxRight(L"T") * 0.25f;  // box plus the gap
  const float middle = (placed[0].position.x + placed[3].position.x + width) / 2;
  EXPECT_NEAR(middle, 400, width / 2 + 2);
}

TEST_F(PathLayout, RightAlignedTextEndsAtThePathEnd) {
  const std::vector<CHARACTER_INFO> placed = layout(L"HHHH", 2);
  ASSERT_EQ(placed.size(), 4u);
  const float width = boxRight(L"H") + boxRight(L"T") * 0.25f;
  EXPECT_NEAR(placed[3].position.x + width, 800, 2);
}

TEST_F(PathLayout, RightAlignedTextLongerThanThePathStartsAtItsStartAndIsCut) {
  // A 30-pixel path: not even the last letter fits.
  format.BPx1 = 10, format.BPx2 = 20, format.BPx3 = 30;
  samples = GetPathSamples(&format);
  const std::vector<CHARACTER_INFO> placed = layout(L"WWW", 2);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(sampleOf(placed[0]), 0);
}

TEST_F(PathLayout, LeftAlignedTextIsCutAtThePathEnd) {
  const std::vector<CHARACTER_INFO> placed = layout(std::wstring(40, L'W'), 0);
  EXPECT_GT(placed.size(), 5u);
  EXPECT_LT(placed.size(), 40u);
  EXPECT_LT(placed.back().position.x, 800);
}

TEST_F(PathLayout, JustifyAndUnknownAlignmentsPlaceNothing) {
  // Alignment 3 (justify), 7 and -1 all place nothing, and so does empty text.
  for (int align : {3, 7, -1}) EXPECT_TRUE(layout(L"Text", align).empty()) << align;
  EXPECT_TRUE(layout(L"", 0).empty());
}

TEST_F(PathLayout, SpaceAdvancesByHalfTheTPlusTheGap) {
  const float t = boxRight(L"T");
  struct Case {
    float spacing, gap;
  };
  // The gap is a quarter of T's width times the spacing: t / 4 at 1, 0 at 0 and t / 2 at 2.
  for (const Case c : {Case{1, t / 4}, Case{0, 0}, Case{2, t / 2}}) {
    const std::vector<CHARACTER_INFO> placed = layout(L"T T", 0, c.spacing);
    ASSERT_EQ(placed.size(), 3u);
    // On this straight path a character sits at the sample just past where the previous ends.
    const float firstEnd = t + c.gap, spaceEnd = firstEnd + t / 2 + c.gap;
    EXPECT_NEAR(placed[1].position.x, firstEnd, 1.5) << c.spacing;
    EXPECT_NEAR(placed[2].position.x, spaceEnd, 1.5) << c.spacing;
  }
}

}  // namespace
