/*
 * Tests Mapping, which adds to base_value the output of a piecewise-linear curve for each input in
 * use, and Brush's setting range checks and speed constants. at feeds one value as input 0 with
 * the other six inputs at 0. with_curve builds a mapping with one curve on input 0 by calling
 * set_n before set_point, since set_point refuses an index at or past n.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Brush.h"
#include "Mapping.h"

using corvel::Brush;
using corvel::Mapping;

namespace {

float at(const Mapping& m, float pressure) {
  float inputs[corvel::BRUSH_INPUTS_COUNT] = {pressure, 0, 0, 0, 0, 0, 0};
  return m.calculate(inputs);
}

Mapping with_curve(std::initializer_list<std::pair<float, float>> points, float base = 0.0f) {
  Mapping m(corvel::BRUSH_INPUTS_COUNT);
  m.base_value = base;
  EXPECT_TRUE(m.set_n(0, int(points.size())));
  int i = 0;
  for (auto [x, y] : points) EXPECT_TRUE(m.set_point(0, i++, x, y));
  return m;
}

}  // namespace

TEST(BrushMapping, EndSegmentsExtendAndInnerPointsInterpolate) {
  const Mapping line = with_curve({{0, 0}, {1, 1}});
  EXPECT_FLOAT_EQ(at(line, 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(at(line, -1.0f), -1.0f);

  const Mapping bent = with_curve({{0, 0}, {0.5f, 1}, {1, 0}}, 0.25f);
  EXPECT_FLOAT_EQ(at(bent, 0.25f), 0.75f);
  EXPECT_FLOAT_EQ(at(bent, 0.75f), 0.75f);
  EXPECT_FLOAT_EQ(at(bent, 2.0f), -1.75f);
}

// With both points at x 0.5, every input, below, at or above 0.5, gives the first y.
TEST(BrushMapping, EqualFirstXGivesFirstY) {
  const Mapping step = with_curve({{0.5f, 3}, {0.5f, 7}});
  for (float v : {-4.0f, 0.2f, 0.5f, 0.9f}) EXPECT_FLOAT_EQ(at(step, v), 3.0f) << v;
}

// Input 0 at 0.5 on (0, 0)-(1, 1) gives 0.5, input 5 at 90 on (0, 0)-(180, -2) gives -1, and the
// base adds 1, for 0.5.
TEST(BrushMapping, CurvesOfSeveralInputsAddUp) {
  Mapping m(corvel::BRUSH_INPUTS_COUNT);
  m.base_value = 1.0f;
  ASSERT_TRUE(m.set_n(0, 2) && m.set_point(0, 1, 1, 1));  // point 0 stays (0, 0)
  ASSERT_TRUE(m.set_n(5, 2) && m.set_point(5, 0, 0, 0) && m.set_point(5, 1, 180, -2));
  EXPECT_EQ(m.inputs_used(), 2);
  float inputs[corvel::BRUSH_INPUTS_COUNT] = {0.5f, 0, 0, 0, 0, 90.0f, 0};
  EXPECT_FLOAT_EQ(m.calculate(inputs), 1.0f + 0.5f - 1.0f);
}

// With no curve in use the inputs are not read, so NaN and infinities still give the base.
TEST(BrushMapping, WithoutCurvesNonFiniteInputsGiveTheBase) {
  Mapping m(corvel::BRUSH_INPUTS_COUNT);
  m.base_value = 0.25f;
  for (float v : {std::nanf(""), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    float inputs[corvel::BRUSH_INPUTS_COUNT];
    std::fill(std::begin(inputs), std::end(inputs), v);
    EXPECT_EQ(m.calculate(inputs), 0.25f);
  }
}

// Valid counts are 0 or 2 to 8 and valid inputs 0 to 6; x must not fall below the previous point's
// x (0.5 after 1). Each refused call must leave the count of used inputs and all eight point slots
// unchanged.
TEST(BrushMapping, RefusedCallsLeaveTheMappingUnchanged) {
  struct Case {
    const char* what;
    bool (*call)(Mapping&);
  };
  const Case cases[] = {
      {"set_n 1", [](Mapping& m) { return m.set_n(0, 1); }},
      {"set_n 9", [](Mapping& m) { return m.set_n(0, 9); }},
      {"set_n -1", [](Mapping& m) { return m.set_n(0, -1); }},
      {"set_n bad input", [](Mapping& m) { return m.set_n(7, 2); }},
      {"decreasing x", [](Mapping& m) { return m.set_point(0, 2, 0.5f, 9); }},
      {"index >= n", [](Mapping& m) { return m.set_point(0, 3, 5, 9); }},
      {"index 8", [](Mapping& m) { return m.set_point(0, 8, 5, 9); }},
      {"negative index", [](Mapping& m) { return m.set_point(0, -1, 5, 9); }},
  };
  for (const Case& c : cases) {
    Mapping m = with_curve({{0, 0}, {1, 1}, {2, 4}});
    const corvel::MappingCurve before = m.curve(0);
    EXPECT_FALSE(c.call(m)) << c.what;
    EXPECT_EQ(m.inputs_used(), 1) << c.what;
    EXPECT_EQ(m.curve(0).n, before.n) << c.what;
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(m.curve(0).xvalues[i], before.xvalues[i]) << c.what;
      EXPECT_EQ(m.curve(0).yvalues[i], before.yvalues[i]) << c.what;
    }
  }
}

// inputs_used counts inputs whose n is non-zero: setting n again does not count it twice, and n 0
// takes it off.
TEST(BrushMapping, PointCountsKeepTheUsedCount) {
  Mapping m(corvel::BRUSH_INPUTS_COUNT);
  EXPECT_TRUE(m.set_n(2, 0));
  EXPECT_EQ(m.inputs_used(), 0);
  EXPECT_TRUE(m.set_n(2, 3));
  EXPECT_TRUE(m.set_n(2, 8));
  EXPECT_EQ(m.inputs_used(), 1);
  EXPECT_TRUE(m.set_point(2, 1, 0.0f, 1) && m.set_point(2, 2, 0.0f, 2));  // an equal x is accepted
  EXPECT_TRUE(m.set_n(2, 0));
  EXPECT_EQ(m.inputs_used(), 0);
}

// By default both speeds have gamma 1, slope 0.69 and offset about -2.141762, and radius changes
// leave them alone. With speed1_gamma 1 the gamma becomes e, the slope c * 0.015 and the offset
// 0.5 - slope * log(c) with c = 45 + e, for speed 0 only.
TEST(BrushMapping, SpeedConstantsFollowOnlyTheGammaSettings) {
  Brush brush;
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(brush.speed_slope(i), 0.69, 1e-6);
    EXPECT_NEAR(brush.speed_offset(i), -2.141762, 1e-5);
    EXPECT_EQ(brush.speed_gamma(i), 1.0f);
  }
  ASSERT_TRUE(brush.set_base_value(corvel::BRUSH_RADIUS_LOGARITHMIC, 1.0f));
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(brush.speed_slope(i), 0.69, 1e-6);

  ASSERT_TRUE(brush.set_base_value(corvel::BRUSH_SPEED1_GAMMA, 1.0f));
  const double c = 45.0 + std::exp(1.0);
  EXPECT_NEAR(brush.speed_gamma(0), std::exp(1.0), 1e-6);
  EXPECT_NEAR(brush.speed_slope(0), c * 0.015, 1e-5);
  EXPECT_NEAR(brush.speed_offset(0), 0.5 - c * 0.015 * std::log(c), 1e-5);
  EXPECT_NEAR(brush.speed_slope(1), 0.69, 1e-6);
  EXPECT_NEAR(brush.speed_offset(1), -2.141762, 1e-5);
}

// Setting ids run from 0 to 37; out-of-range ids are refused by the setters and read back as 0.
TEST(BrushMapping, BrushRefusesSettingIndexesOutOfRange) {
  Brush brush;
  EXPECT_FALSE(brush.set_base_value(38, 1.0f));
  EXPECT_FALSE(brush.set_base_value(-1, 1.0f));
  EXPECT_FALSE(brush.set_mapping_n(38, 0, 2));
  EXPECT_FALSE(brush.set_mapping_point(-1, 0, 0, 0, 0));
  EXPECT_EQ(brush.get_base_value(38), 0.0f);
  EXPECT_EQ(brush.get_base_value(-1), 0.0f);
  EXPECT_TRUE(brush.set_base_value(37, 2.5f));
  EXPECT_EQ(brush.get_base_value(37), 2.5f);
}
