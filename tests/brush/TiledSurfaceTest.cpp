/*
 * Tests corvel::TiledSurface over a TileStore. The fixture connects the store and opens an atomic
 * section in SetUp, so every dab draws. The tests check the exact blended bytes, the ellipse
 * shape, colour sampling, the dirty-tile listings and how missing tiles are handled. They also
 * check that invisible, non-finite and far dabs are refused, that the raster matches the reference
 * loop byte for byte over random inputs, and what crprobe's dab command prints.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "Probe.h"
#include "ReferenceDab.h"
#include "TileStore.h"
#include "TiledSurface.h"

using brushtest::Pixel;
using brushtest::TileStore;

namespace {

class TiledSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    surface.set_provider(&tiles);
    surface.begin_atomic();
  }
  bool dab(float x, float y, float radius, float opaque = 1, float hardness = 1,
           float eraser_alpha = 1, float ratio = 1, float angle = 0) {
    // Every fixture dab is white (1, 1, 1).
    return surface.draw_dab(x, y, radius, 1, 1, 1, opaque, hardness, eraser_alpha, ratio, angle);
  }
  std::vector<std::pair<int, int>> dirty(bool stroke_map) {
    std::vector<std::pair<int, int>> out;
    const int n = stroke_map ? surface.GetStrokeDirtyCount() : surface.GetDirtyCount();
    for (int i = 0; i < n; ++i) {
      // The 99 sentinels show whether GetDirtyInfo actually wrote the coordinates.
      int tx = 99, ty = 99;
      EXPECT_NE(stroke_map ? surface.GetStrokeDirtyInfo(i, &tx, &ty)
                           : surface.GetDirtyInfo(i, &tx, &ty),
                nullptr);
      out.push_back({tx, ty});
    }
    return out;
  }

  TileStore tiles;
  corvel::TiledSurface surface;
};

const Pixel kWhite{255, 255, 255, 255};

}  // namespace

TEST_F(TiledSurface, OpaqueWhiteIsCappedAt255) {
  // Pixel 36's centre lies 4.5 from the dab centre, inside radius 5. Pixel 38's centre lies 6.5
  // away, outside.
  EXPECT_TRUE(dab(32, 32, 5));
  EXPECT_EQ(tiles.pixel(32, 32), kWhite);
  EXPECT_EQ(tiles.pixel(36, 32), kWhite);
  EXPECT_EQ(tiles.pixel(38, 32), (Pixel{0, 0, 0, 0}));
}

TEST_F(TiledSurface, HalfOpacityBlendsOverItself) {
  dab(32, 32, 5, 0.5f);
  // 256 × 0.5 = 128 on empty pixels; the second dab gives 128 + 128 × 128 / 256 = 192.
  EXPECT_EQ(tiles.pixel(32, 32), (Pixel{128, 128, 128, 128}));
  dab(32, 32, 5, 0.5f);
  EXPECT_EQ(tiles.pixel(32, 32), (Pixel{192, 192, 192, 192}));
}

TEST_F(TiledSurface, EraserTargetZeroClears) {
  dab(32, 32, 5);
  // An eraser target of 0 gives e = 0 and bd = 0, so every channel returns to zero.
  dab(32, 32, 5, 1, 1, 0);
  EXPECT_EQ(tiles.pixel(32, 32), (Pixel{0, 0, 0, 0}));
  EXPECT_TRUE(tiles.all_zero());
}

TEST_F(TiledSurface, SoftEdgeFallsTowardsTheRim) {
  dab(32.5f, 32.5f, 10, 1, 0.5f);
  // rr = 0 at the centre: full opacity; rr = 0.64 at distance 8: 0.5 / 0.5 × 0.36 of it.
  EXPECT_EQ(tiles.pixel(32, 32)[3], 255);
  // The tile starts empty, so alpha is just ad = int(256 × 0.36f) = 92.
  EXPECT_EQ(tiles.pixel(40, 32)[3], int(256 * 0.36f));
}

TEST_F(TiledSurface, EllipseRatioShortensTheYAxis) {
  dab(32.5f, 32.5f, 8, 1, 1, 1, 4, 0);
  EXPECT_EQ(tiles.pixel(40, 32), kWhite);  // d = 8 = r along x
  // Pixel 41's centre is 8.5 away along x, outside the radius.
  EXPECT_EQ(tiles.pixel(41, 32)[3], 0);
  EXPECT_EQ(tiles.pixel(24, 32), kWhite);
  EXPECT_EQ(tiles.pixel(32, 34), kWhite);  // d = 2 = r / 4 along y
  EXPECT_EQ(tiles.pixel(32, 35)[3], 0);
  EXPECT_EQ(tiles.pixel(32, 29)[3], 0);

  // A 90° turn swaps the axes: 8 px along y is still inside, while 3 px along x is outside the
  // shortened axis.
  dab(32.5f, 20.5f, 8, 1, 1, 1, 4, 90);  // turned a quarter: the long axis is now y
  EXPECT_EQ(tiles.pixel(32, 28), kWhite);
  EXPECT_EQ(tiles.pixel(35, 20)[3], 0);
}

TEST_F(TiledSurface, GetColorAveragesUnpremultiplied) {
  float r, g, b, a;
  // With nothing painted, sampling gives (0, 1, 0, 0), the same answer the failure and refusal
  // tests expect.
  surface.get_color(32, 32, 5, &r, &g, &b, &a);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(a, 0.0f);

  dab(32, 32, 20);
  tiles.clear_requests();
  surface.get_color(32, 32, 5, &r, &g, &b, &a);
  EXPECT_NEAR(r, 1.0, 1e-6);
  EXPECT_NEAR(g, 1.0, 1e-6);
  EXPECT_NEAR(b, 1.0, 1e-6);
  // Covered pixels hold 255 in every byte. Colour comes back as 1 while alpha comes back as
  // 255/256.
  EXPECT_NEAR(a, 255.0 / 256.0, 1e-6);
  ASSERT_EQ(tiles.requests().size(), 1u);
  // The sample lies wholly inside tile (0, 0), so exactly one read-only request is made.
  EXPECT_EQ(tiles.requests()[0], (brushtest::TileRequest{0, 0, 1}));
}

TEST_F(TiledSurface, MissingTileStopsTheDabButCountsAsPainted) {
  // A dab at x = 63.5 with radius 2 spans tiles 0 and 1; refusing tile (1, 0) leaves only tile (0,
  // 0) drawable.
  tiles.refuse(1, 0);
  testing::internal::CaptureStdout();
  // The dab still reports painted and prints the expected message on stdout. The part already
  // drawn in tile (0, 0) stays, and only that tile is marked dirty.
  EXPECT_TRUE(dab(63.5f, 10, 2));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Python exception during draw_dab()!\n");
  const std::vector<std::pair<int, int>> first{{0, 0}};
  EXPECT_EQ(dirty(false), first);
  EXPECT_EQ(dirty(true), first);
  EXPECT_EQ(tiles.pixel(63, 10), kWhite);

  float r, g, b, a;
  testing::internal::CaptureStdout();
  surface.get_color(63.5f, 10, 2, &r, &g, &b, &a);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Python exception during get_color()!\n");
  EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(a, 0.0f);
}

TEST_F(TiledSurface, DirtyMapsListByTileXThenY) {
  // A radius-1 dab at (-1, -1) reaches the four tiles around the origin, listed by tx and then ty.
  dab(-1, -1, 1);
  const std::vector<std::pair<int, int>> listed{{-1, -1}, {-1, 0}, {0, -1}, {0, 0}};
  EXPECT_EQ(dirty(false), listed);
  int tx = 7, ty = 7;
  // Index 4 equals the count and -1 is negative; both give null and leave the outputs untouched.
  EXPECT_EQ(surface.GetDirtyInfo(4, &tx, &ty), nullptr);
  EXPECT_EQ(surface.GetDirtyInfo(-1, &tx, &ty), nullptr);
  EXPECT_EQ(tx, 7);
  EXPECT_EQ(ty, 7);

  surface.ClearDirty();
  EXPECT_EQ(surface.GetDirtyCount(), 0);
  // ClearDirty empties only the dirty map; the stroke map keeps its tiles.
  EXPECT_EQ(dirty(true), listed);
  dab(-1, -1, 1);
  EXPECT_EQ(surface.GetDirtyCount(), 4);  // each tile once, however many dabs
  surface.ClearStrokeDirty();
  EXPECT_EQ(surface.GetStrokeDirtyCount(), 0);
}

TEST_F(TiledSurface, OutsideADrawingSectionNothingIsDrawn) {
  corvel::TiledSurface idle;
  idle.set_provider(&tiles);
  // Without begin_atomic the dab is refused and no tile is requested. end_atomic without a begin
  // returns false and the count stays 0.
  EXPECT_FALSE(idle.draw_dab(10, 10, 5, 1, 1, 1, 1, 1, 1, 1, 0));
  EXPECT_TRUE(tiles.requests().empty());
  EXPECT_EQ(idle.GetDirtyInfo(idle.GetDirtyCount(), nullptr, nullptr), nullptr);
  EXPECT_FALSE(idle.end_atomic());
  EXPECT_EQ(idle.atomic(), 0);
}

TEST_F(TiledSurface, InvisibleDabsRequestNoTile) {
  // Radius under 0.1, opacity 0 and hardness 0 each draw nothing, the same cases the reference
  // loop returns early on.
  EXPECT_FALSE(dab(5, 5, 0.09f));
  EXPECT_FALSE(dab(5, 5, 3, 0));
  EXPECT_FALSE(dab(5, 5, 3, 1, 0));
  EXPECT_TRUE(tiles.requests().empty());
}

TEST_F(TiledSurface, NonFiniteOrFarDabsAreRefusedWithoutTiles) {
  const float nan = std::nanf("");
  EXPECT_FALSE(dab(nan, 5, 3));
  EXPECT_FALSE(dab(5, 5, nan));
  // Coordinates this far away are refused before any tile is requested, just like NaN.
  EXPECT_FALSE(dab(2e9f, 5, 3));
  EXPECT_FALSE(dab(5, -2e9f, 3));
  EXPECT_FALSE(dab(5, 5, INFINITY));
  float r, g, b, a;
  surface.get_color(nan, 0, 3, &r, &g, &b, &a);
  surface.get_color(0, 0, INFINITY, &r, &g, &b, &a);
  EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(a, 0.0f);
  EXPECT_TRUE(tiles.requests().empty());
}

// The engine computes each row's covered span and blends in blocks; it must give exactly the
// bytes of the plain per-pixel loop for any dab over any tile contents.
TEST_F(TiledSurface, RasterMatchesThePlainLoopByteForByte) {
  // The fixed seed makes all 600 trials the same on every run.
  std::mt19937 rng(4);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  const float radii[] = {0.1f, 0.3f, 0.7f, 1.0f, 2.5f, 4.5f, 12.0f, 33.0f, 100.0f};
  for (int trial = 0; trial < 600; ++trial) {
    brushtest::Tile start;
    for (std::size_t i = 0; i < start.size(); i += 4) {
      // Each colour byte is kept at or below its alpha, as in painted pixels.
      const int alpha = int(rng() % 256);
      start[i + 3] = std::uint8_t(alpha);
      for (int c = 0; c < 3; ++c) start[i + c] = std::uint8_t(alpha ? rng() % (alpha + 1) : 0);
    }
    // Two of every three trials use the fixed radii, including the 0.1 edge; the third uses a
    // random radius.
    const float radius = trial % 3 ? radii[trial % 9] : uniform(0.1f, 60.0f);
    // The centre may lie up to radius + 2 outside the tile, so both partly covered and untouched
    // tiles are tried.
    const float x = uniform(-radius - 2, 66 + radius), y = uniform(-radius - 2, 66 + radius);
    const float hardness = trial % 4 == 0 ? 1.0f : uniform(0.0f, 1.0f);
    const float opaque = trial % 5 == 0 ? 1.0f : uniform(0.0f, 1.0f);
    const float eraser = trial % 6 == 0 ? 1.0f : uniform(0.0f, 1.0f);
    // Odd trials stay round. Even trials stretch the ellipse, and every eighth trial uses an
    // extreme ratio of 10..400.
    const float ratio = trial % 2 ? 1.0f : (trial % 8 == 0 ? uniform(10.0f, 400.0f) : uniform(0.5f, 6.0f));
    const float angle = uniform(-400.0f, 400.0f);
    const float r = uniform(0, 1), g = uniform(0, 1), b = uniform(0, 1);

    TileStore one;
    // provide creates tile (0, 0) and fills it with the start bytes before the surface first asks
    // for it.
    std::copy(start.begin(), start.end(), one.provide(0, 0, 0));
    corvel::TiledSurface fast;
    fast.set_provider(&one);
    fast.begin_atomic();
    // Only tile (0, 0) is compared; the others the dab reaches start as zeros.
    fast.draw_dab(x, y, radius, r, g, b, opaque, hardness, eraser, ratio, angle);
    brushtest::Tile expected = start;
    brushtest::reference_draw_dab_in_tile(expected.data(), 0, 0, x, y, radius, r, g, b, opaque,
                                          hardness, eraser, ratio, angle);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), one.tile(0, 0)))
        << "trial " << trial << " x " << x << " y " << y << " radius " << radius << " hardness "
        << hardness << " ratio " << ratio << " angle " << angle;
  }
}

TEST(CrProbe, DabPrintsPaintedRequestsAndDirtyTiles) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  const Case cases[] = {
      {{"dab", "63.5", "10", "2"}, "painted yes\nrequests 0,0 1,0\ndirty 0,0 1,0\n"},
      {{"dab", "-1", "-1", "1"}, "painted yes\nrequests -1,-1 0,-1 -1,0 0,0\ndirty -1,-1 -1,0 0,-1 0,0\n"},
      {{"dab", "5", "5", "0.09"}, "painted no\nrequests\ndirty\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(brushtest::run_probe(c.args, out, err), 0);
    EXPECT_EQ(out.str(), c.expected);
  }
  std::ostringstream out, err;
  // "x" is not a number, so the command fails with the bad-arguments status 2.
  EXPECT_EQ(brushtest::run_probe({"dab", "1", "x", "2"}, out, err), 2);
}
