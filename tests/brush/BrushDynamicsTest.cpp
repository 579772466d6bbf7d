#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "Brush.h"
#include "RecordingSurface.h"
#include "TileStore.h"
#include "TiledSurface.h"

using brushtest::RecordingSurface;
using corvel::Brush;

namespace {

// Base 3 = ln 8 (radius 8) and two dabs per actual radius: one dab every 4 px.
void space_dabs_4px(Brush& brush) {
  brush.set_base_value(corvel::BRUSH_OPAQUE, 1);
  brush.set_base_value(corvel::BRUSH_OPAQUE_MULTIPLY, 1);
  brush.set_base_value(corvel::BRUSH_HARDNESS, 1);
  brush.set_base_value(corvel::BRUSH_RADIUS_LOGARITHMIC, std::log(8.0f));
  brush.set_base_value(corvel::BRUSH_DABS_PER_ACTUAL_RADIUS, 2);
}

std::vector<float> dab_xs(int events) {
  Brush brush;
  brush.random().seed(7);
  space_dabs_4px(brush);
  RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 1, 5.1);
  for (int i = 1; i <= events; ++i) brush.stroke_to(&surface, 100.0f * i / events, 0, 1, 0.05 / events);
  std::vector<float> xs;
  for (const auto& d : surface.dabs) {
    EXPECT_EQ(d.y, 0.0f);
    xs.push_back(d.x);
  }
  return xs;
}

}  // namespace

TEST(BrushDynamics, DabsAreEvenlySpacedAcrossEvents) {
  const std::vector<float> one = dab_xs(1), seven = dab_xs(7);
  ASSERT_EQ(one.size(), 25u);
  ASSERT_EQ(seven.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_NEAR(one[i], 4.0 * (i + 1), 1e-3) << i;
    EXPECT_NEAR(seven[i], one[i], 1e-3) << i;
  }
}

TEST(BrushDynamics, BrushWithAllBasesZeroDrawsNothing) {
  Brush brush;
  RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 1, 5.1);
  for (int i = 1; i <= 10; ++i) brush.stroke_to(&surface, 30.0f * i, 7.0f * i, 1, 0.5);
  EXPECT_TRUE(surface.dabs.empty());
}

TEST(BrushDynamics, PauseRestartsWithTheColourUnderThePoint) {
  Brush brush;
  space_dabs_4px(brush);
  brush.set_color_word(0xFFFFFF);
  brushtest::TileStore tiles;
  corvel::TiledSurface surface;
  surface.set_provider(&tiles);
  surface.begin_atomic();
  brush.stroke_to(&surface, 10, 10, 1, 5.1);
  brush.stroke_to(&surface, 40, 10, 1, 0.02);
  EXPECT_TRUE(brush.stroke_to(&surface, 70, 40, 0.5f, 5.1));
  EXPECT_EQ(surface.GetDirtyCount(), 1);
  const corvel::BrushState& s = brush.state();
  EXPECT_EQ(s.x, 70.0f);
  EXPECT_EQ(s.actual_y, 40.0f);
  EXPECT_EQ(s.pressure, 0.5f);
  EXPECT_EQ(s.stroke, 1.0f);
  EXPECT_EQ(s.smudge_r, 0.0f);
  EXPECT_EQ(s.smudge_g, 1.0f);
  EXPECT_EQ(s.smudge_b, 0.0f);
  EXPECT_EQ(s.smudge_a, 0.0f);

  // Over paint the sample is the paint's colour, as it comes, not multiplied by its alpha.
  brush.stroke_to(&surface, 30, 10, 1, 5.1);
  EXPECT_NEAR(brush.state().smudge_r, 1.0, 1e-6);
  EXPECT_NEAR(brush.state().smudge_g, 1.0, 1e-6);
  EXPECT_GT(brush.state().smudge_a, 0.9f);
}

TEST(BrushDynamics, BadTimesAndPositionsAreReportedOrRefused) {
  Brush brush;
  space_dabs_4px(brush);
  RecordingSurface surface;
  brush.stroke_to(&surface, 10, 10, 1, 5.1);

  testing::internal::CaptureStdout();
  brush.stroke_to(&surface, 12, 10, 1, -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Time jumped backwards by dtime=-1.000000 seconds!\n");

  testing::internal::CaptureStdout();
  brush.stroke_to(&surface, 2e10f, 5, 1, 0.01);
  char warning[200];
  std::snprintf(warning, sizeof warning,
                "Warning: ignoring brush::stroke_to with insane inputs (x = %f, y = 5.000000)\n",
                double(2e10f));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), warning);
  EXPECT_EQ(brush.state().x, 0.0f);
  EXPECT_EQ(brush.state().y, 0.0f);
  EXPECT_EQ(brush.state().pressure, 0.0f);

  const corvel::BrushState before = brush.state();
  const std::size_t dabs = surface.dabs.size();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(brush.stroke_to(&surface, 1e8f, 0, 1, 0.01));
  EXPECT_FALSE(brush.stroke_to(&surface, 0, std::nanf(""), 1, 0.01));
  EXPECT_FALSE(brush.stroke_to(&surface, 0, -5e9f, 1, 0.01));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(brush.state(), before);
  EXPECT_EQ(surface.dabs.size(), dabs);
}

TEST(BrushDynamics, IdleStrokeSplitsAfterOneSecond) {
  Brush brush;
  space_dabs_4px(brush);
  RecordingSurface surface;
  surface.painted = false;
  brush.stroke_to(&surface, 0, 0, 1, 5.1);
  for (int i = 1; i <= 12; ++i) {
    // 0.0001 s of idling came with the first point.
    EXPECT_EQ(brush.stroke_to(&surface, 8.0f * i, 0, 1, 0.1), i >= 10) << i;
  }
  EXPECT_EQ(surface.dabs.size(), 24u);
  EXPECT_EQ(brush.state().total_painting_time, 0.0);
}

TEST(BrushDynamics, DirectionIgnoresWhichWayALineIsDrawn) {
  // The ellipse angle follows the direction input, so each dab reports it.
  auto angles = [](float x0, float y0, float x1, float y1) {
    Brush brush;
    space_dabs_4px(brush);
    brush.set_mapping_n(corvel::BRUSH_ELLIPTICAL_DAB_ANGLE, corvel::INPUT_DIRECTION, 2);
    brush.set_mapping_point(corvel::BRUSH_ELLIPTICAL_DAB_ANGLE, corvel::INPUT_DIRECTION, 1, 180, 180);
    RecordingSurface surface;
    brush.stroke_to(&surface, x0, y0, 1, 5.1);
    brush.stroke_to(&surface, x1, y1, 1, 0.1);
    brush.stroke_to(&surface, x1, y1, 1, 0.01);
    return surface.dabs.back().angle;
  };
  const float forward = angles(0, 0, 60, 35), backward = angles(60, 35, 0, 0);
  EXPECT_NEAR(forward, backward, 1e-3);
  EXPECT_GE(forward, 0.0f);
  EXPECT_LT(forward, 180.0f);
  EXPECT_NEAR(forward, std::fmod(std::atan2(35.0, 60.0) * 180 / M_PI + 180, 180), 0.5);
}

TEST(BrushDynamics, TinyStepsFarFromTheOriginStillArrive) {
  Brush brush;
  space_dabs_4px(brush);
  brush.set_base_value(corvel::BRUSH_RADIUS_LOGARITHMIC, std::log(0.2f));
  RecordingSurface surface;
  brush.stroke_to(&surface, 3e6f, 0, 1, 5.1);
  brush.stroke_to(&surface, 3e6f + 1000, 0, 1, 0.01);
  EXPECT_EQ(brush.state().x, 3001000.0f);
  EXPECT_LT(brush.state().partial_dabs, 1.0f);
  brush.stroke_to(&surface, 3e6f + 1500, 0, 1, 0.01);
  EXPECT_EQ(brush.state().x, 3001500.0f);
}

TEST(BrushDynamics, NonFiniteSettingsNeitherHangNorReachTheTiles) {
  struct Case {
    const char* what;
    int id;
    float value;
  };
  const Case cases[] = {
      {"radius nan", corvel::BRUSH_RADIUS_LOGARITHMIC, std::nanf("")},
      {"huge radius with random offset", corvel::BRUSH_RADIUS_LOGARITHMIC, 100.0f},
      {"infinite dabs per second", corvel::BRUSH_DABS_PER_SECOND, INFINITY},
      {"offset by speed nan", corvel::BRUSH_OFFSET_BY_SPEED, std::nanf("")},
  };
  for (const Case& c : cases) {
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_DABS_PER_BASIC_RADIUS, 1);
    brush.set_base_value(corvel::BRUSH_OFFSET_BY_RANDOM, 1);
    brush.set_base_value(corvel::BRUSH_SMUDGE, 0.5f);
    brush.set_base_value(c.id, c.value);
    brushtest::TileStore tiles;
    corvel::TiledSurface surface;
    surface.set_provider(&tiles);
    surface.begin_atomic();
    testing::internal::CaptureStdout();
    brush.stroke_to(&surface, 10, 10, 1, 5.1);
    brush.stroke_to(&surface, 40, 10, 1, 0.02);
    brush.stroke_to(&surface, 40, 30, 1, 0.02);
    testing::internal::GetCapturedStdout();
    for (const auto& r : tiles.requests()) {
      EXPECT_LE(std::abs(r.tx), 1) << c.what;
      EXPECT_LE(std::abs(r.ty), 1) << c.what;
    }
  }
}

TEST(BrushDynamics, SmudgePicksUpTheCanvasAndReportsEachDab) {
  Brush brush;
  space_dabs_4px(brush);
  brush.set_base_value(corvel::BRUSH_SMUDGE, 1);
  brush.set_base_value(corvel::BRUSH_SMUDGE_LENGTH, 0.5f);
  brush.set_color_word(0x0000FF);
  brushtest::TileStore tiles;
  corvel::TiledSurface surface;
  surface.set_provider(&tiles);
  surface.begin_atomic();
  surface.draw_dab(20, 10, 30, 0, 0, 1, 1, 1, 1, 1, 0);  // blue under the whole stroke

  testing::internal::CaptureStdout();
  brush.stroke_to(&surface, 10, 10, 1, 5.1);
  brush.stroke_to(&surface, 16, 10, 1, 0.01);  // one dab, at 14
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "smudge fac = 0.500, r = 0.000, g = 0.000 b = 1.000 a = 0.996\n"
            "color px = 14, py = 10, r = 0.000, g = 0.000 b = 256.000 a = 255.000\n");
  // Pure smudge paints the canvas colour back, never the brush's red.
  EXPECT_EQ(tiles.pixel(14, 10), (brushtest::Pixel{0, 0, 255, 255}));
}
