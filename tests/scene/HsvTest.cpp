/*
 * Checks the colour conversions in ControlUtils. HSVfromRGB gives the hue in degrees and takes the
 * value from the largest component, and RGBfromHSV turns it back. Grey gets a NaN hue and black a
 * hue of -1. Zero saturation gives the grey of the value, whatever the hue.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ControlUtils.h"

namespace {

using scene::ControlUtils;

struct HueCase {
  scene::RGBA rgb;
  double hue;
};

TEST(SceneHsv, PrimaryAndMixedColoursGiveTheirHues) {
  // For {0.5, 1, 0}, green is the largest and the spread is 1, so the hue is 60 × (2 + (0 − 0.5))
  // = 90. Each case has a component of 1, which makes v exactly 1.
  const HueCase cases[] = {{{1, 0, 0}, 0}, {{0.5, 1, 0}, 90}, {{0, 1, 1}, 180}, {{0.5, 0, 1}, 270}};
  for (const HueCase& c : cases) {
    const scene::HSV hsv = ControlUtils::HSVfromRGB(c.rgb);
    EXPECT_NEAR(hsv.h, c.hue, 1e-9) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
    EXPECT_DOUBLE_EQ(hsv.v, 1);
    const scene::RGBA back = ControlUtils::RGBfromHSV(hsv);
    EXPECT_NEAR(back.r, c.rgb.r, 1e-12);
    EXPECT_NEAR(back.g, c.rgb.g, 1e-12);
    EXPECT_NEAR(back.b, c.rgb.b, 1e-12);
  }
}

TEST(SceneHsv, GreyHasNoHueAndBlackHueMinusOne) {
  const scene::HSV grey = ControlUtils::HSVfromRGB({0.4, 0.4, 0.4});
  EXPECT_TRUE(std::isnan(grey.h));
  EXPECT_EQ(grey.s, 0);
  EXPECT_DOUBLE_EQ(grey.v, 0.4);
  const scene::HSV black = ControlUtils::HSVfromRGB({0, 0, 0});
  EXPECT_EQ(black.h, -1);
  EXPECT_EQ(black.s, 0);
  EXPECT_EQ(black.v, 0);
}

TEST(SceneHsv, NoSaturationGivesTheGreyOfTheValueWhateverTheHue) {
  struct Case {
    scene::HSV hsv;
    double grey;
  };
  // Both hue markers (NaN from grey, -1 from black) and an ordinary hue are fed back, so
  // saturation alone decides the result.
  const Case cases[] = {{{NAN, 0, 1}, 1}, {{-1, 0, 0.5}, 0.5}, {{120, 0, 0.25}, 0.25}, {{-1, 0, 0}, 0}};
  for (const Case& c : cases) {
    const scene::RGBA rgb = ControlUtils::RGBfromHSV(c.hsv);
    EXPECT_EQ(rgb.r, c.grey);
    EXPECT_EQ(rgb.g, c.grey);
    EXPECT_EQ(rgb.b, c.grey);
  }
}

}  // namespace
