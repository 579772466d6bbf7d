/*
 * Tests the stroke smoothing in corvel::Brush::stroketo by overriding stroke_to, so each point the
 * smoothing passes on is recorded with its values instead of drawn. The fixture builds a straight
 * three-point track with start_track and then feeds further points. The tests check which points
 * are passed on at once and which are held. They also check how a held point is spread along a
 * Bézier curve when the next point comes, and how endstroke and a long pause flush it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Bezier.h"
#include "Brush.h"
#include "RecordingSurface.h"

namespace {

struct Call {
  float x, y, pressure;
  double dtime;
};

// Records what the smoothing hands to the dynamics instead of drawing it.
class SpyBrush : public corvel::Brush {
 public:
  // The returned value is set per test, so the dynamics' answer can be told apart from what the
  // smoothing returns by itself.
  bool stroke_to(corvel::Surface*, float x, float y, float pressure, double dtime) override {
    calls.push_back(Call{x, y, pressure, dtime});
    return result;
  }
  std::vector<Call> calls;
  bool result = false;
};

class StrokeSmoothing : public ::testing::Test {
 protected:
  bool point(float x, float y, float pressure, double dtime) {
    return brush.stroketo(&surface, x, y, pressure, dtime);
  }
  // Three points that each pass straight through, ending at (40, 0).
  void start_track() {
    // endstroke empties any earlier track, and the first point's dtime of 5.1 also starts a fresh
    // track after a pause.
    brush.endstroke(&surface);
    point(0, 0, 0.1f, 5.1);
    point(20, 0, 0.2f, 0.01);
    point(40, 0, 0.3f, 0.02);
    // Clearing the record leaves only the calls caused by the point under test.
    brush.calls.clear();
  }

  SpyBrush brush;
  brushtest::RecordingSurface surface;
};

void expect_call(const Call& c, float x, float y, float pressure, double dtime) {
  EXPECT_EQ(c.x, x);
  EXPECT_EQ(c.y, y);
  EXPECT_EQ(c.pressure, pressure);
  EXPECT_EQ(c.dtime, dtime);
}

}  // namespace

TEST_F(StrokeSmoothing, FirstThreePointsPassStraightThrough) {
  brush.result = true;
  EXPECT_TRUE(point(0, 0, 0.1f, 5.1));
  brush.result = false;
  // The point is 100 px away and is still passed on, because the track has fewer than three
  // points.
  EXPECT_FALSE(point(100, 0, 0.2f, 0.01));  // far, but only the fourth point may wait
  EXPECT_FALSE(point(100, 300, 0.3f, 0.02));
  ASSERT_EQ(brush.calls.size(), 3u);
  expect_call(brush.calls[0], 0, 0, 0.1f, 5.1);
  expect_call(brush.calls[1], 100, 0, 0.2f, 0.01);
  expect_call(brush.calls[2], 100, 300, 0.3f, 0.02);
}

TEST_F(StrokeSmoothing, ClosePointsPassAtOnceFarOnesWait) {
  struct Case {
    float dx, dy;
    bool close;
  };
  // The distances from (40, 0) straddle 10: (6, -4) is about 7.2 and (10, 0) is exactly 10, so
  // both pass; 10.5 in either axis is held.
  const Case cases[] = {{3, 0, true}, {6, -4, true}, {10, 0, true}, {10.5f, 0, false}, {0, -10.5f, false}};
  for (const Case& c : cases) {
    start_track();  // a pause empties the track
    brush.result = false;
    const bool result = point(40 + c.dx, c.dy, 0.4f, 0.03);
    if (c.close) {
      EXPECT_FALSE(result) << c.dx;  // the dynamics' answer
      ASSERT_EQ(brush.calls.size(), 1u);
      expect_call(brush.calls[0], 40 + c.dx, c.dy, 0.4f, 0.03);
    } else {
      // A held point returns true without reaching the dynamics.
      EXPECT_TRUE(result) << c.dx;
      EXPECT_TRUE(brush.calls.empty()) << c.dx;
    }
  }
}

TEST(StrokeSmoothingCurve, ControlPointsOfAStraightEvenTrack) {
  corvel::DPOINT c1, c2;
  corvel::bezier_control_points({0, 0}, {20, 0}, {40, 0}, {60, 0}, &c1, &c2);
  // On an evenly spaced straight track the control points sit 40% and 60% of the way from P1 to
  // P2: 20 + 0.4 × 20 = 28, and 32.
  EXPECT_DOUBLE_EQ(c1.x, 28);
  EXPECT_DOUBLE_EQ(c2.x, 32);
  EXPECT_DOUBLE_EQ(c1.y, 0);
  EXPECT_DOUBLE_EQ(c2.y, 0);
}

TEST_F(StrokeSmoothing, HeldPointIsDrawnAlongTheCurveByTheNextOne) {
  start_track();                         // P0 (0,0), P1 (20,0), P2 (40,0)
  EXPECT_TRUE(point(65, 30, 0.7f, 0.04));  // held: P3 becomes the curve's end
  EXPECT_TRUE(brush.calls.empty());
  brush.result = false;
  EXPECT_FALSE(point(68, 33, 0.9f, 0.05));  // close: drawn after the curve

  const corvel::DPOINT p1{20, 0}, p2{40, 0}, p3{65, 30}, p4{68, 33};
  corvel::DPOINT c1, c2;
  corvel::bezier_control_points(p1, p2, p3, p4, &c1, &c2);
  // The held segment P2→P3 is hypot(25, 30) ≈ 39.05 long, so n = 3 + 1 = 4 points at t = 1/5..4/5.
  // The close point follows them, making 5 calls.
  const double d = std::hypot(25.0, 30.0);
  const int n = int(std::floor(d / 10)) + 1;
  ASSERT_EQ(brush.calls.size(), std::size_t(n + 1));
  for (int k = 1; k <= n; ++k) {
    const double t = double(k) / (n + 1), s = 1 - t;
    const double x = s * s * s * p2.x + 3 * s * s * t * c1.x + 3 * s * t * t * c2.x + t * t * t * p3.x;
    const double y = s * s * s * p2.y + 3 * s * s * t * c1.y + 3 * s * t * t * c2.y + t * t * t * p3.y;
    const Call& c = brush.calls[std::size_t(k - 1)];
    EXPECT_NEAR(c.x, x, 1e-4) << k;
    EXPECT_NEAR(c.y, y, 1e-4) << k;
    EXPECT_EQ(c.pressure, 0.7f);
    // Every curve point keeps the held point's pressure and gets an equal share of its dtime.
    EXPECT_DOUBLE_EQ(c.dtime, 0.04 / n);
  }
  expect_call(brush.calls.back(), 68, 33, 0.9f, 0.05);
}

TEST_F(StrokeSmoothing, EndStrokeDrawsAHeldPointWithItsOwnValues) {
  start_track();
  point(80, 0, 0.6f, 0.07);
  brush.endstroke(&surface);
  ASSERT_EQ(brush.calls.size(), 1u);
  expect_call(brush.calls[0], 80, 0, 0.6f, 0.07);
  // Flushing by endstroke leaves the track empty.
  EXPECT_EQ(brush.track_size(), 0);

  brush.endstroke(&surface);
  point(1, 1, 0.5f, 5.1);
  brush.calls.clear();
  // A track holding a single point is not drawn by endstroke and keeps its point.
  brush.endstroke(&surface);  // a single point stays
  EXPECT_TRUE(brush.calls.empty());
  EXPECT_EQ(brush.track_size(), 1);
}

TEST_F(StrokeSmoothing, PauseDrawsTheHeldPointThenRestarts) {
  start_track();
  point(80, 0, 0.6f, 0.07);
  // The 5.1 pause first draws the held point with its own values, then passes on the new point,
  // which starts a track of one.
  point(500, 500, 0.8f, 5.1);
  ASSERT_EQ(brush.calls.size(), 2u);
  expect_call(brush.calls[0], 80, 0, 0.6f, 0.07);
  expect_call(brush.calls[1], 500, 500, 0.8f, 5.1);
  EXPECT_EQ(brush.track_size(), 1);
}
