/*
 * Checks a reference variable blur in three ways: how image size sets the samples per side of a
 * disc, how a radius byte and a highlight weight become a disc radius and step, and whole renders.
 * In those renders a zero radius or an opaque cut-out must return the background unchanged, and a
 * cut-out subject must not smear into its blurred surroundings. Each render builds the renderer
 * from a fixture through the reference helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BlurFixture.h"
#include "VariableBlurReference.h"

namespace {

using fx::VariableBlurReference;

// The background and the cut-out are RGBA and share one row stride, while the radius map goes in
// as one byte per pixel with no stride of its own.
VariableBlurReference reference(const test::BlurFixture& f) {
  return VariableBlurReference({f.background.data(), f.rgbaBytesPerRow(), f.radius.data(), f.cutout.data(),
                                f.rgbaBytesPerRow(), f.width, f.height});
}

TEST(VariableBlurReference, SamplesPerSide) {
  const struct {
    int w, h;
    float perSide;
  } rows[] = {{1472, 1000, 6}, {1000, 1472, 6}, {736, 490, 12}, {1473, 1000, 5}, {64, 48, 127}, {70, 40, 126}};
  // Swapping width and height keeps 6, halving both sizes doubles it to 12, and one column past
  // 1472 drops it to 5; EXPECT_EQ compares the floats exactly.
  for (const auto& r : rows) EXPECT_EQ(VariableBlurReference::samplesPerSide(r.w, r.h), r.perSide) << r.w << "x" << r.h;
}

TEST(VariableBlurReference, DiscSpacing) {
  // r = 12.0 at full size: 6 samples a side, 2 pixels apart.
  const auto twelve = VariableBlurReference::disc(12.0f, 1472, 1000);
  EXPECT_EQ(twelve.radius, 6.0f);
  EXPECT_EQ(twelve.step, 2.0f);
  // Byte 12 is 12.047 pixels: the step is 2.008, not 2.
  const auto byte12 = VariableBlurReference::disc(VariableBlurReference::radius(12, 0.0f), 1472, 1000);
  EXPECT_EQ(byte12.radius, 6.0f);
  EXPECT_NEAR(byte12.step, 2.008f, 1e-3f);
  // Up to 6 the disc is walked pixel by pixel at its own, fractional radius.
  const auto small = VariableBlurReference::disc(VariableBlurReference::radius(5, 0.0f), 1472, 1000);
  // Byte 5 gives 5 × 256 / 255 ≈ 5.0196 pixels, which is kept as it is rather than rounded.
  EXPECT_FLOAT_EQ(small.radius, 5.0f * 256.0f / 255.0f);
  EXPECT_EQ(small.step, 1.0f);
}

TEST(VariableBlurReference, HighlightBoost) {
  for (std::uint8_t byte : {std::uint8_t{3}, std::uint8_t{12}, std::uint8_t{200}}) {
    const float plain = byte * 256.0f / 255.0f;
    // A radius byte is scaled by 256/255, so byte 12 gives 12.047; a weight of 1.0 multiplies that
    // by 1.56 (about 18.79), while weights of 200/256 and 0.5 leave it unboosted.
    EXPECT_FLOAT_EQ(VariableBlurReference::radius(byte, 1.0f), plain * 1.56f) << int(byte);
    EXPECT_FLOAT_EQ(VariableBlurReference::radius(byte, 200.0f / 256.0f), plain) << int(byte);
    EXPECT_FLOAT_EQ(VariableBlurReference::radius(byte, 0.5f), plain) << int(byte);
  }
}

TEST(VariableBlurReference, ZeroRadiusAndSubjectKeepThePhoto) {
  test::BlurFixture f = test::makeNoiseBlurFixture(64, 48);
  // With every radius byte zero the render must match the background byte for byte.
  std::fill(f.radius.begin(), f.radius.end(), 0);
  EXPECT_EQ(reference(f).render(), f.background);

  // Radius bytes up to 14 (the widest disc there is), the subject's alpha 255 everywhere.
  f = test::makeNoiseBlurFixture(64, 48);
  // Offsets 3, 7, 11 and so on are the alpha bytes of the RGBA cut-out.
  for (std::size_t i = 3; i < f.cutout.size(); i += 4) f.cutout[i] = 255;
  EXPECT_EQ(reference(f).render(), f.background);
}

TEST(VariableBlurReference, SubjectDoesNotBleedIntoItsSurroundings) {
  // A red disc (hard edge) on green; byte 6 around it; the cut-out is the disc.
  const int w = 64, h = 48;
  const double cx = 30.3, cy = 22.7, radius = 10.0;
  test::BlurFixture f;
  f.width = w, f.height = h;
  f.background.assign(static_cast<std::size_t>(w) * h * 4, 0);
  f.cutout.assign(f.background.size(), 0);
  f.radius.assign(static_cast<std::size_t>(w) * h, 0);
  std::vector<bool> inside(f.radius.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      // Each pixel is tested at its centre (x + 0.5, y + 0.5) against a disc whose centre is off
      // the pixel grid.
      inside[i] = std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius;
      std::uint8_t* b = &f.background[4 * i];
      b[0] = inside[i] ? 255 : 0, b[1] = inside[i] ? 0 : 200, b[3] = 255;
      if (inside[i]) std::copy(b, b + 4, &f.cutout[4 * i]);
      // Background pixels get radius byte 6 and the subject gets 0, so only the surroundings are
      // blurred.
      f.radius[i] = inside[i] ? 0 : 6;
    }

  const std::vector<std::uint8_t> out = reference(f).render();
  int maxRed = 0;
  for (std::size_t i = 0; i < inside.size(); ++i)
    if (!inside[i]) maxRed = std::max(maxRed, int(out[4 * i]));
  EXPECT_LE(maxRed, 10);

  // Ignoring the cut-out, the pixels touching the disc turn well red.
  test::BlurFixture ignoring = f;
  std::fill(ignoring.cutout.begin(), ignoring.cutout.end(), 0);
  const VariableBlurReference plain = reference(ignoring);
  // The probes are (41, 22), where 30.3 + 10 truncates to 40 and then adds 1, and (30, 11), where
  // 22.7 − 10 truncates to 12 and then subtracts 1; both lie about 11.2 pixels from the centre,
  // just outside the disc.
  const int probes[][2] = {{static_cast<int>(cx + radius) + 1, 22}, {30, static_cast<int>(cy - radius) - 1}};
  for (const auto& p : probes) {
    ASSERT_FALSE(inside[static_cast<std::size_t>(p[1]) * w + p[0]]);
    // Without the cut-out the blur pulls red above 60 into these probes, which shows that the
    // cut-out is what keeps them at 10 or less.
    EXPECT_GT(plain.pixel(p[0], p[1])[0], 60) << p[0] << "," << p[1];
    EXPECT_LE(out[(static_cast<std::size_t>(p[1]) * w + p[0]) * 4], 10);
  }
}

}  // namespace
