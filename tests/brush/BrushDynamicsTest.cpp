/*
 * Pins down how a Brush turns pointer events into dabs: spacing, stroke splitting, smudge,
 * opacity, colour, tracking, offsets and inputs. Most tests send stroke_to events to a
 * RecordingSurface that keeps each dab, or to a TiledSurface over a TileStore to read pixels back.
 * A first event with 5.1 s of dtime starts each stroke afresh at its point. Where random draws
 * matter, the generator is seeded first, and copying the RandomSource predicts the next draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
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
  // Radius 8 with two dabs per actual radius puts dabs 4 px apart; most tests build on this brush.
  brush.set_base_value(corvel::BRUSH_OPAQUE, 1);
  brush.set_base_value(corvel::BRUSH_OPAQUE_MULTIPLY, 1);
  brush.set_base_value(corvel::BRUSH_HARDNESS, 1);
  brush.set_base_value(corvel::BRUSH_RADIUS_LOGARITHMIC, std::log(8.0f));
  brush.set_base_value(corvel::BRUSH_DABS_PER_ACTUAL_RADIUS, 2);
}

std::vector<float> dab_xs(int events) {
  Brush brush;
  // A fixed seed makes both runs in the spacing test draw the same random values.
  brush.random().seed(7);
  space_dabs_4px(brush);
  RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 1, 5.1);
  // The same 100 px and 0.05 s are cut into events equal steps: 7 events give about 14.3 px and
  // 0.0071 s each.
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
  // 100 px at 4 px a dab gives dabs at 4, 8, ... 100 whether the path comes in one event or seven.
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
  // A default brush, with no base set, must leave no dab over any distance.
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
  // Dabs land on the tiles only inside an atomic section.
  surface.begin_atomic();
  brush.stroke_to(&surface, 10, 10, 1, 5.1);
  // Paints a white line along y = 10 from x 10 to 40, for the pause step to land on later.
  brush.stroke_to(&surface, 40, 10, 1, 0.02);
  // A second 5.1 s gap ends the stroke: the call returns true and the state jumps to the new point
  // and pressure.
  EXPECT_TRUE(brush.stroke_to(&surface, 70, 40, 0.5f, 5.1));
  EXPECT_EQ(surface.GetDirtyCount(), 1);
  const corvel::BrushState& s = brush.state();
  EXPECT_EQ(s.x, 70.0f);
  EXPECT_EQ(s.actual_y, 40.0f);
  EXPECT_EQ(s.pressure, 0.5f);
  EXPECT_EQ(s.stroke, 1.0f);
  // Over empty canvas the sample is exactly these values, green at 1 and the rest at 0.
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
  // A negative dtime is reported on stdout; the next checks show what happens to the position.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Time jumped backwards by dtime=-1.000000 seconds!\n");

  testing::internal::CaptureStdout();
  // 2e10 is printed with a warning and the position and pressure go back to zero.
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
  // These three are refused without a word: each returns false and leaves state and dabs as they
  // were.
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
  // The surface reports nothing painted, so all the time counts as idling.
  surface.painted = false;
  brush.stroke_to(&surface, 0, 0, 1, 5.1);
  for (int i = 1; i <= 12; ++i) {
    // 0.0001 s of idling came with the first point.
    EXPECT_EQ(brush.stroke_to(&surface, 8.0f * i, 0, 1, 0.1), i >= 10) << i;
  }
  // Twelve 8 px events at 4 px a dab give 24 dabs.
  EXPECT_EQ(surface.dabs.size(), 24u);
  // With nothing painted the painting time stays at zero.
  EXPECT_EQ(brush.state().total_painting_time, 0.0);
}

TEST(BrushDynamics, DirectionIgnoresWhichWayALineIsDrawn) {
  // The ellipse angle follows the direction input, so each dab reports it.
  auto angles = [](float x0, float y0, float x1, float y1) {
    Brush brush;
    space_dabs_4px(brush);
    brush.set_mapping_n(corvel::BRUSH_ELLIPTICAL_DAB_ANGLE, corvel::INPUT_DIRECTION, 2);
    // The second mapping point sends a direction of 180 to an angle of 180.
    brush.set_mapping_point(corvel::BRUSH_ELLIPTICAL_DAB_ANGLE, corvel::INPUT_DIRECTION, 1, 180, 180);
    RecordingSurface surface;
    brush.stroke_to(&surface, x0, y0, 1, 5.1);
    brush.stroke_to(&surface, x1, y1, 1, 0.1);
    // A last event at the same point adds the dab whose angle is read.
    brush.stroke_to(&surface, x1, y1, 1, 0.01);
    return surface.dabs.back().angle;
  };
  const float forward = angles(0, 0, 60, 35), backward = angles(60, 35, 0, 0);
  EXPECT_NEAR(forward, backward, 1e-3);
  EXPECT_GE(forward, 0.0f);
  EXPECT_LT(forward, 180.0f);
  // The line from (0,0) to (60,35) runs at about 30.3 degrees; both directions must give that
  // angle, within 0 to 180.
  EXPECT_NEAR(forward, std::fmod(std::atan2(35.0, 60.0) * 180 / M_PI + 180, 180), 0.5);
}

TEST(BrushDynamics, TinyStepsFarFromTheOriginStillArrive) {
  Brush brush;
  space_dabs_4px(brush);
  // Radius 0.2 puts dabs 0.1 px apart, below the 0.25 between floats near 3e6, so the position
  // must still add up exactly.
  brush.set_base_value(corvel::BRUSH_RADIUS_LOGARITHMIC, std::log(0.2f));
  RecordingSurface surface;
  brush.stroke_to(&surface, 3e6f, 0, 1, 5.1);
  brush.stroke_to(&surface, 3e6f + 1000, 0, 1, 0.01);
  EXPECT_EQ(brush.state().x, 3001000.0f);
  // Fewer than one dab is left over once the event is reached.
  EXPECT_LT(brush.state().partial_dabs, 1.0f);
  brush.stroke_to(&surface, 3e6f + 1500, 0, 1, 0.01);
  EXPECT_EQ(brush.state().x, 3001500.0f);
}

TEST(BrushDynamics, NonFiniteSettingsNeitherHangNorReachTheTiles) {
  struct Case {
    const char* what;
    int id;
    float value;
    int reach;  // tiles from the origin the dabs may touch
  };
  // Base values are held to their settings' ranges: a huge radius paints at the largest one,
  // 800 pixels with up to e^7 pixels of random offset.
  const Case cases[] = {
      {"radius nan", corvel::BRUSH_RADIUS_LOGARITHMIC, std::nanf(""), 1},
      {"huge radius with random offset", corvel::BRUSH_RADIUS_LOGARITHMIC, 100.0f, 120},
      {"infinite dabs per second", corvel::BRUSH_DABS_PER_SECOND, INFINITY, 1},
      {"offset by speed nan", corvel::BRUSH_OFFSET_BY_SPEED, std::nanf(""), 1},
  };
  for (const Case& c : cases) {
    Brush brush;
    space_dabs_4px(brush);
    // One dab per basic radius and full random offset are added to each case so the bad setting
    // meets offsets and smudging.
    brush.set_base_value(corvel::BRUSH_DABS_PER_BASIC_RADIUS, 1);
    brush.set_base_value(corvel::BRUSH_OFFSET_BY_RANDOM, 1);
    brush.set_base_value(corvel::BRUSH_SMUDGE, 0.5f);
    brush.set_base_value(c.id, c.value);
    brushtest::TileStore tiles;
    corvel::TiledSurface surface;
    surface.set_provider(&tiles);
    surface.begin_atomic();
    // Warnings about the bad inputs are captured and thrown away.
    testing::internal::CaptureStdout();
    brush.stroke_to(&surface, 10, 10, 1, 5.1);
    brush.stroke_to(&surface, 40, 10, 1, 0.02);
    brush.stroke_to(&surface, 40, 30, 1, 0.02);
    testing::internal::GetCapturedStdout();
    // Every tile asked of the store must lie within the case's reach of the origin tile.
    for (const auto& r : tiles.requests()) {
      EXPECT_LE(std::abs(r.tx), c.reach) << c.what;
      EXPECT_LE(std::abs(r.ty), c.reach) << c.what;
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
  // A blue dab of radius 30 at (20,10) covers the whole path; 0x0000FF here paints red.
  surface.draw_dab(20, 10, 30, 0, 0, 1, 1, 1, 1, 1, 0);  // blue under the whole stroke

  testing::internal::CaptureStdout();
  brush.stroke_to(&surface, 10, 10, 1, 5.1);
  brush.stroke_to(&surface, 16, 10, 1, 0.01);  // one dab, at 14
  const std::string out = testing::internal::GetCapturedStdout();
  // With full smudge and length 0.5 the brush prints the factor, the sampled colour and the
  // picked-up canvas colour at the one dab.
  EXPECT_EQ(out,
            "smudge fac = 0.500, r = 0.000, g = 0.000 b = 1.000 a = 0.996\n"
            "color px = 14, py = 10, r = 0.000, g = 0.000 b = 256.000 a = 255.000\n");
  // Pure smudge paints the canvas colour back, never the brush's red.
  EXPECT_EQ(tiles.pixel(14, 10), (brushtest::Pixel{0, 0, 255, 255}));
}

namespace {

// A brush restarted at (x, y): the next event moves it from there.
void restart(Brush& brush, corvel::Surface& surface, float x = 0, float y = 0) {
  // Seed 11 gives every restarted brush the same random sequence.
  brush.random().seed(11);
  brush.stroke_to(&surface, x, y, 1, 5.1);
}

}  // namespace

TEST(BrushDynamics, OpacityIsLinearisedForOverlappingDabs) {
  const struct {
    const char* what;
    float linearize, perBasic, perActual, expected;
  } cases[] = {
      {"off", 0, 0, 2, 0.5f},
      // d = 2 (0 + 2) = 4, then 1 + 0.9 (4 - 1) = 3.7: 1 - 0.5^(1 / 3.7).
      {"four dabs a spot", 0.9f, 0, 2, 0.1708358f},
      // d = 2 (0.2 + 0.1) is below 1 and counts as 1: the opacity stays.
      {"fewer than one dab a spot", 1, 0.2f, 0.1f, 0.5f},
  };
  for (const auto& c : cases) {
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_OPAQUE, 0.5f);
    brush.set_base_value(corvel::BRUSH_OPAQUE_LINEARIZE, c.linearize);
    brush.set_base_value(corvel::BRUSH_DABS_PER_BASIC_RADIUS, c.perBasic);
    brush.set_base_value(corvel::BRUSH_DABS_PER_ACTUAL_RADIUS, c.perActual);
    // The first dab's opacity is checked; the case comments give its value.
    brush.set_base_value(corvel::BRUSH_DABS_PER_SECOND, 100);
    RecordingSurface surface;
    restart(brush, surface);
    brush.stroke_to(&surface, 40, 0, 1, 0.05);
    ASSERT_FALSE(surface.dabs.empty()) << c.what;
    EXPECT_NEAR(surface.dabs.front().opaque, c.expected, 1e-6) << c.what;
  }
}

// A painted stroke may end once it has painted 4 + 3 pressure seconds; one that idles after
// painting once it has lasted 1.2 + 5 pressure seconds in all.
TEST(BrushDynamics, StrokeSplitsAfterItsPaintingOrIdleTime) {
  const struct {
    float pressure;
    // The first point's 5.1 s is followed by up to 20 events of 8 px each.
    int paintedEvents;  // of 0.5 s each, before it idles in events of 0.25 s
    int splitAt;        // the first event whose result is true
  } cases[] = {
      {0.0f, 20, 9},   // 4.5 > 4
      {0.5f, 20, 12},  // 6 > 5.5
      {1.0f, 20, 15},  // 7.5 > 7
      {0.0f, 1, 4},    // 0.5 + 0.75 > 1.2
      {0.4f, 1, 12},   // 0.5 + 2.75 > 3.2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pressure " << c.pressure << ", painting " << c.paintedEvents);
    Brush brush;
    space_dabs_4px(brush);
    RecordingSurface surface;
    brush.stroke_to(&surface, 0, 0, c.pressure, 5.1);
    int split = 0;
    // The loop stops at the first event whose result is true.
    for (int i = 1; i <= 20 && split == 0; ++i) {
      const bool painting = i <= c.paintedEvents;
      // Painting events report painted dabs; later ones report none, so their time counts as
      // idling.
      surface.painted = painting;
      if (brush.stroke_to(&surface, 8.0f * i, 0, c.pressure, painting ? 0.5 : 0.25)) split = i;
    }
    EXPECT_EQ(split, c.splitAt);
  }
}

TEST(BrushDynamics, HslSettingsChangeLightnessAndSaturation) {
  const struct {
    int id;
    float change;
    float r, g, b;
  } cases[] = {
      // Red (h 0, s 1, l 0.5): l 0.7 gives m2 = 1, m1 = 0.4.
      {corvel::BRUSH_CHANGE_COLOR_L, 0.2f, 1.0f, 0.4f, 0.4f},
      // s 0.5 gives m2 = 0.75, m1 = 0.25.
      {corvel::BRUSH_CHANGE_COLOR_HSL_S, -0.5f, 0.75f, 0.25f, 0.25f},
  };
  for (const auto& c : cases) {
    Brush brush;
    space_dabs_4px(brush);
    // 0x0000FF is pure red to the brush, as in the case comments.
    brush.set_color_word(0x0000FF);
    brush.set_base_value(c.id, c.change);
    RecordingSurface surface;
    restart(brush, surface);
    // Only the first dab, 8 px along, is checked.
    brush.stroke_to(&surface, 8, 0, 1, 0.01);
    ASSERT_FALSE(surface.dabs.empty()) << c.id;
    const auto& dab = surface.dabs.front();
    EXPECT_NEAR(dab.r, c.r, 1e-5) << c.id;
    EXPECT_NEAR(dab.g, c.g, 1e-5) << c.id;
    EXPECT_NEAR(dab.b, c.b, 1e-5) << c.id;
  }
}

TEST(BrushDynamics, SlowTrackingHoldsThePointerAndTheDabsBack) {
  {
    // Per event: fac = exp(-100 dtime / base 16) = exp(-0.5) for 0.01 s at slowness 2.
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_SLOW_TRACKING, 2);
    RecordingSurface surface;
    restart(brush, surface);
    brush.stroke_to(&surface, 100, 0, 1, 0.01);
    // 100 px times 1 - exp(-0.5) is about 39.347 px.
    EXPECT_NEAR(brush.state().x, 39.346934, 1e-3);
  }
  {
    // Per dab: actual_x moves by 1 - exp(-1 / setting 17) of the way, e^-1 at 1.
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_SLOW_TRACKING_PER_DAB, 1);
    RecordingSurface surface;
    restart(brush, surface);
    brush.stroke_to(&surface, 8, 0, 1, 0.01);
    ASSERT_FALSE(surface.dabs.empty());
    // The first dab is 4 px along and is drawn at 4 times 1 - e^-1, about 2.528.
    EXPECT_NEAR(surface.dabs.front().x, 2.5284822, 1e-4);
  }
}

// c = (actual radius / radius)²: only a dab drawn larger than planned is drawn fainter.
TEST(BrushDynamics, RandomRadiusFadesOnlyLargerDabs) {
  Brush brush;
  space_dabs_4px(brush);
  brush.set_base_value(corvel::BRUSH_OPAQUE, 0.8f);
  brush.set_base_value(corvel::BRUSH_RADIUS_BY_RANDOM, 0.5f);
  RecordingSurface surface;
  restart(brush, surface);
  // 160 px gives 40 dabs, enough for more than three of each kind.
  brush.stroke_to(&surface, 160, 0, 1, 0.1);
  int larger = 0, smaller = 0;
  // The planned radius is the state's actual radius, read after the stroke.
  const float planned = brush.state().actual_radius;
  for (const auto& dab : surface.dabs) {
    const float c = (planned / dab.radius) * (planned / dab.radius);
    // c at or below 1 means the dab came out at least as large as planned, so its opacity is
    // scaled by c.
    if (c <= 1.0f) {
      ++larger;
      EXPECT_NEAR(dab.opaque, 0.8f * c, 1e-5) << dab.radius;
    } else {
      ++smaller;
      EXPECT_EQ(dab.opaque, 0.8f) << dab.radius;
    }
  }
  EXPECT_GT(larger, 3);
  EXPECT_GT(smaller, 3);
}

// Dabs 4 px apart add 0.5 basic radii to the stroke input each; past 1 + hold time it wraps.
TEST(BrushDynamics, StrokeInputWrapsAfterItsHoldTime) {
  const struct {
    float holdTime;
    float distance;
    float stroke;
  } cases[] = {
      {0.3f, 16, 0.7f},    // 0.5, 1.0, 1.5 wraps to 0.2, 0.7
      {5.0f, 16, 2.0f},    // never past 6
      {9.85f, 96, 1.15f},  // 11 passes 10.85, not above 10.9: wraps to 0.15, then 0.65, 1.15
      {9.95f, 96, 2.0f},   // 11 passes 10.95 > 10.9: 1, then 1.5, 2
  };
  for (const auto& c : cases) {
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_STROKE_HOLDTIME, c.holdTime);
    RecordingSurface surface;
    restart(brush, surface);
    brush.stroke_to(&surface, c.distance, 0, 1, 0.05);
    // At 4 px a dab the count is distance / 4: 4 dabs for 16 px, 24 for 96 px.
    EXPECT_EQ(surface.dabs.size(), std::size_t(c.distance / 4)) << c.holdTime;
    EXPECT_NEAR(brush.state().stroke, c.stroke, 1e-4) << c.holdTime;
  }
}

TEST(BrushDynamics, ZeroAndNegativeTimesActAsATenThousandth) {
  auto run = [](double dtime) {
    Brush brush;
    space_dabs_4px(brush);
    // At 20000 dabs a second, 0.0001 s gives 2 dabs of its own.
    brush.set_base_value(corvel::BRUSH_DABS_PER_SECOND, 20000);
    auto surface = std::make_unique<RecordingSurface>();
    restart(brush, *surface);
    testing::internal::CaptureStdout();
    // A negative dtime prints the time jump message, captured and dropped here.
    brush.stroke_to(surface.get(), 3, 1, 0.5f, dtime);
    testing::internal::GetCapturedStdout();
    brush.stroke_to(surface.get(), 5, 1, 0.5f, 0.001);
    return std::make_pair(brush.state(), surface->dabs.size());
  };
  const auto reference = run(0.0001);  // 2 dabs in 0.0001 s
  for (double dtime : {0.0, -1.0}) {
    const auto got = run(dtime);
    // Zero and negative times must leave the same state and dab count as 0.0001 s.
    EXPECT_EQ(got.first, reference.first) << dtime;
    EXPECT_EQ(got.second, reference.second) << dtime;
  }
}

TEST(BrushDynamics, EllipseRatioBelowOneIsARoundDab) {
  // One brush counts dabs on a recording surface; a twin brush with the same settings and seed
  // paints the same stroke into tiles, whose 64 x 64 corner is read back.
  auto paint = [](float ratio, std::size_t* dabs) {
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_ELLIPTICAL_DAB_RATIO, ratio);
    brush.set_base_value(corvel::BRUSH_ELLIPTICAL_DAB_ANGLE, 120);  // across the motion
    RecordingSurface counted;
    restart(brush, counted, 10, 10);
    brush.stroke_to(&counted, 50, 30, 1, 0.05);
    *dabs = counted.dabs.size();

    Brush twin;
    space_dabs_4px(twin);
    twin.set_base_value(corvel::BRUSH_ELLIPTICAL_DAB_RATIO, ratio);
    twin.set_base_value(corvel::BRUSH_ELLIPTICAL_DAB_ANGLE, 120);
    brushtest::TileStore tiles;
    corvel::TiledSurface surface;
    surface.set_provider(&tiles);
    surface.begin_atomic();
    restart(twin, surface, 10, 10);
    twin.stroke_to(&surface, 50, 30, 1, 0.05);
    std::vector<brushtest::Pixel> pixels;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) pixels.push_back(tiles.pixel(x, y));
    return pixels;
  };
  std::size_t round = 0, below = 0, above = 0;
  const auto roundPixels = paint(1.0f, &round);
  // A ratio of 0.5 must give the same pixels and dab count as a round dab.
  EXPECT_EQ(paint(0.5f, &below), roundPixels);
  EXPECT_EQ(below, round);
  EXPECT_NE(paint(3.0f, &above), roundPixels);
  // A ratio of 3 changes the pixels and gives more dabs than a round dab.
  EXPECT_GT(above, round);
}

// What each setting and input adds to a dab, one step at a time.
TEST(BrushDynamics, OffsetsAndInputsReachTheDab) {
  {
    SCOPED_TRACE("offset by speed: slow_dx × setting 14 × 0.1 basic radii");
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_OFFSET_BY_SPEED, 2);
    RecordingSurface surface;
    restart(brush, surface);
    // Runs one step by hand, 4 px to the right in 0.01 s, so the dab that follows can be predicted
    // from the state.
    brush.update_states_and_setting_values(4, 0, 0, 0.01);
    const corvel::BrushState s = brush.state();
    ASSERT_GT(s.slow_dx, 40.0f);
    brush.prepare_and_draw_dab(&surface);
    // 8 is the basic radius, so the offset is slow_dx times 2 times 0.1 times 8 px along x alone.
    EXPECT_NEAR(surface.dabs.back().x, s.actual_x + s.slow_dx * 2 * 0.1f * 8, 1e-3);
    EXPECT_EQ(surface.dabs.back().y, s.actual_y);
  }
  for (float amount : {0.5f, -0.5f}) {
    SCOPED_TRACE(testing::Message() << "offset by random " << amount);
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_OFFSET_BY_RANDOM, amount);
    RecordingSurface surface;
    restart(brush, surface);
    brush.update_states_and_setting_values(4, 0, 0, 0.01);
    // A copy of the generator yields the two gauss draws the dab will use, one for x and one for
    // y.
    corvel::RandomSource next = brush.random();
    const float g1 = next.gauss(), g2 = next.gauss();
    // A negative amount offsets nothing.
    const float used = amount > 0 ? amount : 0.0f;
    brush.prepare_and_draw_dab(&surface);
    EXPECT_NEAR(surface.dabs.back().x, brush.state().actual_x + g1 * used * 8, 1e-4);
    EXPECT_NEAR(surface.dabs.back().y, brush.state().actual_y + g2 * used * 8, 1e-4);
  }
  {
    SCOPED_TRACE("tracking noise: base 18 basic radii of noise on the input");
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_TRACKING_NOISE, 0.5f);
    RecordingSurface surface;
    restart(brush, surface);
    corvel::RandomSource next = brush.random();
    const float g1 = next.gauss(), g2 = next.gauss();
    brush.stroke_to(&surface, 40, 20, 1, 0.01);
    // The noise moves the tracked input, so the state's position sits off the event's point by a
    // draw times 0.5 basic radii.
    EXPECT_NEAR(brush.state().x, 40 + g1 * 0.5f * 8, 1e-3);
    EXPECT_NEAR(brush.state().y, 20 + g2 * 0.5f * 8, 1e-3);
  }
  {
    SCOPED_TRACE("stroke input: hardness follows min(stroke, 1) of the step before");
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_HARDNESS, 0);
    brush.set_base_value(corvel::BRUSH_STROKE_HOLDTIME, 5);
    brush.set_mapping_n(corvel::BRUSH_HARDNESS, corvel::INPUT_STROKE, 2);
    brush.set_mapping_point(corvel::BRUSH_HARDNESS, corvel::INPUT_STROKE, 1, 1, 1);
    RecordingSurface surface;
    restart(brush, surface);
    brush.stroke_to(&surface, 16, 0, 1, 0.05);
    ASSERT_EQ(surface.dabs.size(), 4u);
    // Each dab uses the stroke input from the step before, held at 1: 0, 0.5, 1, 1.
    const float expected[] = {0.0f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(surface.dabs[i].hardness, expected[i], 1e-4) << i;
  }
  {
    SCOPED_TRACE("speed input: ln(gamma + slow speed) × slope + offset");
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_HARDNESS, 0);
    brush.set_mapping_n(corvel::BRUSH_HARDNESS, corvel::INPUT_SPEED1, 2);
    brush.set_mapping_point(corvel::BRUSH_HARDNESS, corvel::INPUT_SPEED1, 1, 1, 1);
    RecordingSurface surface;
    restart(brush, surface);
    for (int step = 0; step < 3; ++step) {
      // The speed value uses slow_speed1 as it was before the step.
      const float slow = brush.state().slow_speed1;
      brush.update_states_and_setting_values(4, 0, 0, 0.01);
      const double speed = std::log(double(brush.speed_gamma(0)) + slow) * brush.speed_slope(0) +
                           brush.speed_offset(0);
      EXPECT_NEAR(brush.current_value(corvel::BRUSH_HARDNESS), speed, 1e-4) << step;
    }
    EXPECT_GT(brush.state().slow_speed1, 0.0f);
  }
  {
    SCOPED_TRACE("custom input: towards setting 33 by 1 - exp(-0.1 / setting 34) a step");
    Brush brush;
    space_dabs_4px(brush);
    brush.set_base_value(corvel::BRUSH_HARDNESS, 0);
    brush.set_base_value(corvel::BRUSH_CUSTOM_INPUT, 0.8f);
    brush.set_base_value(corvel::BRUSH_CUSTOM_INPUT_SLOWNESS, 0.1f);
    brush.set_mapping_n(corvel::BRUSH_HARDNESS, corvel::INPUT_CUSTOM, 2);
    brush.set_mapping_point(corvel::BRUSH_HARDNESS, corvel::INPUT_CUSTOM, 1, 1, 1);
    RecordingSurface surface;
    restart(brush, surface);
    const float before = brush.state().custom_input;
    brush.update_states_and_setting_values(4, 0, 0, 0.01);
    // Slowness 0.1 makes the factor 1 - exp(-1), so custom_input moves that share of the way to
    // 0.8.
    const float after = before + (0.8f - before) * (1.0f - std::exp(-1.0f));
    EXPECT_NEAR(brush.state().custom_input, after, 1e-5);
    brush.update_states_and_setting_values(4, 0, 0, 0.01);
    // Hardness takes the custom input one step late, so it matches after the second step.
    EXPECT_NEAR(brush.current_value(corvel::BRUSH_HARDNESS), after, 1e-5);
  }
}
