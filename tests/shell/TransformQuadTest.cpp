// The transform quad's geometry: the affine map between quads, handle drags and the hit test.

#include <gtest/gtest.h>

#include <cmath>

#include "TransformQuad.h"

namespace {

using quad::Point;

// One target quad for the fixed source quad, with the affine map expected to carry the source onto
// it.
struct MapCase {
  const char* name;
  Point to[4];
  AFFINE_TRANSFORM expected;
};

// The map is solved from the first three corner pairs. It is rejected when those three source
// points are collinear, or when the fourth source corner maps too far from its target. The cases
// below put that tolerance between 0.0005 and 0.002.
TEST(TransformQuad, ThreePointMapIsExactAndTheFourthPointMustAgree) {
  const Point from[4] = {{0, 0}, {0, 50}, {100, 50}, {100, 0}};
  // The affine is read as x' = a·x + c·y + tx, y' = b·x + d·y + ty. For the 90° case, (x, y) ->
  // (-y, x) gives a = 0, b = 1, c = -1, d = 0, and (100, 50) goes to (-50, 100).
  const MapCase cases[] = {
      {"identity", {{0, 0}, {0, 50}, {100, 50}, {100, 0}}, {1, 0, 0, 1, 0, 0}},
      {"translation", {{5, -3}, {5, 47}, {105, 47}, {105, -3}}, {1, 0, 0, 1, 5, -3}},
      {"scale 2", {{0, 0}, {0, 100}, {200, 100}, {200, 0}}, {2, 0, 0, 2, 0, 0}},
      // (x, y) -> (-y, x)
      {"rotation 90", {{0, 0}, {-50, 0}, {-50, 100}, {0, 100}}, {0, 1, -1, 0, 0, 0}},
  };
  for (const MapCase& c : cases) {
    const auto t = quad::GetTransformPoints3(from, c.to);
    ASSERT_TRUE(t) << c.name;
    EXPECT_NEAR(t->a, c.expected.a, 1e-6) << c.name;
    EXPECT_NEAR(t->b, c.expected.b, 1e-6) << c.name;
    EXPECT_NEAR(t->c, c.expected.c, 1e-6) << c.name;
    EXPECT_NEAR(t->d, c.expected.d, 1e-6) << c.name;
    EXPECT_NEAR(t->tx, c.expected.tx, 1e-6) << c.name;
    EXPECT_NEAR(t->ty, c.expected.ty, 1e-6) << c.name;
  }
  // (0, 0), (1, 1) and (2, 2) lie on one line, so no unique affine map exists.
  const Point collinear[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}};
  EXPECT_FALSE(quad::GetTransformPoints3(collinear, cases[0].to));
  const Point offFourth[4] = {{0, 0}, {0, 50}, {100, 50}, {100.002, 0}};
  EXPECT_FALSE(quad::GetTransformPoints3(from, offFourth));
  const Point nearFourth[4] = {{0, 0}, {0, 50}, {100, 50}, {100.0005, 0}};
  EXPECT_TRUE(quad::GetTransformPoints3(from, nearFourth));
}

// Compares only as many points as are given, in order. A fifth point checks the quad's centre at
// index 4.
void expectCorners(const quad::Quad& q, std::initializer_list<Point> corners, const char* what) {
  int i = 0;
  for (const Point& p : corners) {
    EXPECT_NEAR(q[std::size_t(i)].x, p.x, 1e-9) << what << " corner " << i;
    EXPECT_NEAR(q[std::size_t(i)].y, p.y, 1e-9) << what << " corner " << i;
    ++i;
  }
}

// The corners run (0,0), (0,50), (100,50), (100,0) and the centre follows. The handles used here
// are numbered with even h for corner h/2 and odd h for edge (h-1)/2, where edge k runs from
// corner k to corner k+1.
TEST(TransformQuad, CornerAndEdgeDragsKeepARectangleARectangle) {
  const quad::Quad q = quad::fromBounds(0, 0, 100, 50);
  expectCorners(q, {{0, 0}, {0, 50}, {100, 50}, {100, 0}, {50, 25}}, "bounds");

  // Corner 2 moves by the full (10, 20) while the opposite corner 0 stays put. The rectangle grows
  // to 110 x 70 and its centre moves to (55, 35).
  expectCorners(quad::dragHandle(q, 4, {10, 20}), {{0, 0}, {0, 70}, {110, 70}, {110, 0}, {55, 35}}, "corner 2");
  // Edge 1 is the bottom side. Only the perpendicular part of the drag counts: it moves down 20,
  // and the x part of 5 is dropped.
  expectCorners(quad::dragHandle(q, 3, {5, 20}), {{0, 0}, {0, 70}, {100, 70}, {100, 0}, {50, 35}}, "edge 1");
  expectCorners(quad::dragHandle(q, 0, {-10, -5}), {{-10, -5}, {-10, 50}, {100, 50}, {100, -5}}, "corner 0");
  expectCorners(quad::dragHandle(q, 7, {-4, 3}), {{0, 3}, {0, 50}, {100, 50}, {100, 3}}, "edge 3, the top");
  // An unknown handle returns the quad unchanged.
  expectCorners(quad::dragHandle(q, 9, {10, 10}), {{0, 0}, {0, 50}, {100, 50}, {100, 0}}, "no such handle");

  // A rotated quad: corner 0 of a diamond slides its neighbours along the opposite corner's sides.
  const quad::Quad diamond{Point{0, -10}, Point{-10, 0}, Point{0, 10}, Point{10, 0}, Point{0, 0}};
  // The opposite corner (0, 10) stays fixed. Corner 1 ends where a line from (0, 10) along its old
  // side direction (-1, -1) meets a line from the new corner 0 at (0, -20) along that corner's old
  // side direction (-1, 1). Both lines reach (-15, -5) after 15 steps.
  const quad::Quad moved = quad::dragHandle(diamond, 0, {0, -10});
  expectCorners(moved, {{0, -20}, {-15, -5}, {0, 10}, {15, -5}}, "diamond");
}

// All corners of a zero-size quad coincide. Dragging any of the eight handles must still produce
// no NaN, as would come from dividing by a zero side length.
TEST(TransformQuad, ZeroQuadGivesNoNaN) {
  const quad::Quad zero = quad::fromBounds(0, 0, 0, 0);
  for (int handle = 0; handle < 8; ++handle) {
    const quad::Quad q = quad::dragHandle(zero, handle, {5, 7});
    for (const Point& p : q) {
      EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y)) << "handle " << handle;
    }
  }
}

// No quad is produced when width or height is zero or negative. Otherwise, even for a single
// pixel, the quad equals fromBounds point for point, centre included.
TEST(TransformQuad, EmptyLayerBoundsShowNoQuad) {
  struct Bounds {
    int x, y, w, h;
  };
  for (const Bounds b : {Bounds{0, 0, 0, 0}, Bounds{10, 20, 0, 40}, Bounds{10, 20, 30, 0}, Bounds{10, 20, -30, 40},
                         Bounds{10, 20, 30, -1}}) {
    EXPECT_FALSE(quad::layerQuad(b.x, b.y, b.w, b.h)) << b.x << "," << b.y << " " << b.w << "x" << b.h;
  }
  const std::optional<quad::Quad> one = quad::layerQuad(10, 20, 1, 1);
  ASSERT_TRUE(one) << "a single pixel is a layer to transform";
  const std::optional<quad::Quad> q = quad::layerQuad(10, 20, 30, 41);
  ASSERT_TRUE(q);
  const quad::Quad expected = quad::fromBounds(10, 20, 30, 41);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ((*q)[i].x, expected[i].x) << "point " << i;
    EXPECT_EQ((*q)[i].y, expected[i].y) << "point " << i;
  }
}

// The first handle in handle order that lies within reach of the point wins, and -1 means none.
// (107, 107) grabs corner (100, 100) although it is about 9.9 away, so reach is judged as up to 7
// on each axis, and 8 misses.
TEST(TransformQuad, HitTestGrabsWithinSevenPointsInTheOrderOfTheHandles) {
  const quad::Quad q = quad::fromBounds(100, 100, 100, 20);
  EXPECT_EQ(quad::hitTest(q, {107, 107}), 0);
  EXPECT_EQ(quad::hitTest(q, {108, 100}), -1);
  EXPECT_EQ(quad::hitTest(q, {200, 113}), 4) << "corner 2 at (200, 120)";
  EXPECT_EQ(quad::hitTest(q, {150, 120}), 3) << "edge 1's midpoint";
  EXPECT_EQ(quad::hitTest(q, {150, 150}), -1);
  // Edge 0 runs from (100, 100) to (100, 120): its midpoint (100, 110) lies within 8 of corner 1
  // at (100, 120) too, and edge 0 is asked first.
  EXPECT_EQ(quad::hitTest(q, {100, 114}), 1);
}

}  // namespace
