/*
 * Tests the geometry that maps between canvas, view, window and textures, and the export tiling
 * built on it. Each test feeds table-driven cases to one free function and compares exact
 * integers, or floats for the transforms. The functions cover unions of layer bounds, the
 * transforms from canvas to texture or window coordinates and back, the rectangle and offset of a
 * scaled snapshot or preview, the cells and tiles an export covers, and copying a bottom-up
 * rendering into a top-down image. No GL or canvas object is created: every function takes its
 * sizes as arguments.
 */
#include "CanvasViewMapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Short name for AffineApplyToPoint, so round trips read as apply(apply(p, to), from).
skpoint apply(skpoint p, const AFFINE_TRANSFORM& t) { return AffineApplyToPoint(p, t); }

TEST(CanvasViewMapping, BoundsUnion) {
  struct Case {
    std::vector<CanvasRect> layers;
    CanvasRect expected;
  };
  // An empty list gives the zero rectangle. Otherwise the union runs from the smallest corner to
  // the largest far corner, counting (0, 0) for an empty layer. In the last case x runs from −64
  // to 10 + 5 = 15, a width of 79, and y runs from −200 to 300, a height of 500.
  const Case cases[] = {
      {{}, {0, 0, 0, 0}},
      {{{0, 0, 64, 64}, {128, 0, 64, 64}}, {0, 0, 192, 64}},
      {{{-100, 50, 10, 10}}, {-100, 50, 10, 10}},
      {{{100, 100, 28, 28}, {0, 0, 0, 0}}, {0, 0, 128, 128}},  // an empty layer is the point (0, 0)
      {{{-64, -64, 64, 64}, {10, -200, 5, 500}}, {-64, -200, 79, 500}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnionOfBounds(c.layers), c.expected) << c.layers.size() << " layers";
  }
}

TEST(CanvasViewMapping, WholeCanvasMapsOntoItsTextures) {
  const CanvasRect view{-1024, -1024, 2048, 2048};
  const AFFINE_TRANSFORM toTexture = CanvasToViewTransform(2048, 2048, view, 1440, 900, true);
  const AFFINE_TRANSFORM back = ViewToCanvasTransform(2048, 2048, view, 1440, 900, true);
  // Texture coordinates have their origin at the bottom-left. The canvas corner (−1024, −1024)
  // lands at (0, 2048) and (1024, 1024) at (2048, 0): y is flipped, and the 2048 view fills the
  // 2048 texture.
  const skpoint topLeft = apply({-1024, -1024}, toTexture), bottomRight = apply({1024, 1024}, toTexture);
  EXPECT_FLOAT_EQ(topLeft.x, 0);
  EXPECT_FLOAT_EQ(topLeft.y, 2048);
  EXPECT_FLOAT_EQ(bottomRight.x, 2048);
  EXPECT_FLOAT_EQ(bottomRight.y, 0);
  EXPECT_FLOAT_EQ(apply(topLeft, back).x, -1024);
  EXPECT_FLOAT_EQ(apply(bottomRight, back).y, 1024);

  // In the window the textures lie centred: their bottom-left at (720 − 1024, 450 − 1024).
  const skpoint inWindow = apply({-1024, 1024}, CanvasToViewTransform(2048, 2048, view, 1440, 900, false));
  EXPECT_FLOAT_EQ(inWindow.x, -304);
  EXPECT_FLOAT_EQ(inWindow.y, -574);
}

TEST(CanvasViewMapping, ViewAndCanvasTransformsAreInverse) {
  // Every mix of 3 views, 2 canvas sizes, 3 windows (one only 1 pixel high) and both targets gives
  // 36 transform pairs. Each pair must round-trip all five points to within 1e-3.
  const CanvasRect views[] = {{-1024, -1024, 2048, 2048}, {-333, 17, 1000, 777}, {5, -9, 4096, 512}};
  const std::pair<int, int> canvases[] = {{2048, 2048}, {1024, 512}};
  const std::pair<float, float> windows[] = {{1440, 900}, {1001, 777}, {333, 1}};
  const skpoint points[] = {{-1024, -1024}, {0, 0}, {17.5f, -3.25f}, {1023, 511}, {-7, 300}};
  for (const CanvasRect& view : views) {
    for (const auto& [cw, ch] : canvases) {
      for (const auto& [ww, wh] : windows) {
        for (bool toTexture : {false, true}) {
          const AFFINE_TRANSFORM to = CanvasToViewTransform(cw, ch, view, ww, wh, toTexture);
          const AFFINE_TRANSFORM from = ViewToCanvasTransform(cw, ch, view, ww, wh, toTexture);
          for (const skpoint& p : points) {
            const skpoint q = apply(apply(p, to), from);
            // The message names the view, canvas and window of a failing combination, since the
            // loops give no case index.
            EXPECT_NEAR(q.x, p.x, 1e-3) << view.x << " " << cw << " " << ww << " " << toTexture;
            EXPECT_NEAR(q.y, p.y, 1e-3) << view.x << " " << cw << " " << ww << " " << toTexture;
          }
        }
      }
    }
  }
}

TEST(CanvasViewMapping, SnapshotFollowsTheRequestedView) {
  // The loaded view is the 2048 square from the test above, shown in a 1440 × 900 window.
  // Requesting that view again gives the centred placement (−304, −574) at full size.
  const CanvasRect loaded{-1024, -1024, 2048, 2048}, window{0, 0, 1440, 900};
  struct Case {
    CanvasRect requested, expected;
  };
  const Case cases[] = {
      {loaded, {-304, -574, 2048, 2048}},
      {{-2048, -2048, 4096, 4096}, {208, -62, 1024, 1024}},  // twice the view: half size, centred
      {{-768, -1024, 2048, 2048}, {-560, -574, 2048, 2048}},  // view moved right: picture left
      // Centre offset −2050 × 2048 ÷ 6144 = −683.3 truncates to −683; zw 682.7 to 682.
      {{-1022, -1024, 6144, 2048}, {-304, -574, 682, 2048}},
      {{0, 0, 0, 2048}, {0, 0, 0, 0}},  // no width: nothing to show
  };
  // In the half-size case a 1024 square is centred in the window: 720 − 512 = 208 and 450 − 512 =
  // −62.
  for (const Case& c : cases) {
    EXPECT_EQ(ScaledSnapshotRect(2048, 2048, loaded, c.requested, window), c.expected)
        << c.requested.x << ", " << c.requested.w;
  }
}

TEST(CanvasViewMapping, PreviewOffsetScalesToTheLoadedView) {
  int x = 0, y = 0;
  // The loaded view is 4096 wide but 2048 high against a 2048 canvas. So x is scaled by one half,
  // while y passes through unchanged.
  ScaledPreviewOffset(2048, 2048, {-2048, -1024, 4096, 2048}, -101, 33, &x, &y);
  EXPECT_EQ(x, -50);  // −101 · 2048 ÷ 4096 = −50.5, toward zero
  EXPECT_EQ(y, 33);
}

TEST(CanvasViewMapping, ExportTilesCoverThePaintedCells) {
  struct Case {
    CanvasRect bounds;
    int tileW, tileH;
    ExportCellRange cells;
    int across, down;
  };
  // The expected cells fit bounds divided by 64, plus one margin cell on each side. For example,
  // −1024 ÷ 64 = −16 becomes c0 = −17, and 1024 ÷ 64 = 16 becomes c1 = 17. Counts are inclusive:
  // rows −2 to 1 make 4 rows, which at tileH 64 is 4 tiles down.
  const Case cases[] = {
      {{0, 0, 64, 64}, 1024, 1024, {-1, -1, 2, 2}, 1, 1},
      {{-1024, -1024, 2048, 2048}, 1024, 1024, {-17, -17, 17, 17}, 3, 3},
      // Negative coordinates truncate toward zero: −10 ÷ 64 is 0, −70 ÷ 64 is −1.
      {{-10, -70, 20, 10}, 256, 64, {-1, -2, 1, 1}, 1, 4},
  };
  for (const Case& c : cases) {
    const ExportCellRange cells = ExportCellsOf(c.bounds);
    EXPECT_EQ(cells.c0, c.cells.c0) << c.bounds.x;
    EXPECT_EQ(cells.r0, c.cells.r0) << c.bounds.x;
    EXPECT_EQ(cells.c1, c.cells.c1) << c.bounds.x;
    EXPECT_EQ(cells.r1, c.cells.r1) << c.bounds.x;
    int across = 0, down = 0;
    ExportTileCount(c.bounds, c.tileW, c.tileH, &across, &down);
    EXPECT_EQ(across, c.across) << c.bounds.x;
    EXPECT_EQ(down, c.down) << c.bounds.x;
  }

  const CanvasRect big{-1024, -1024, 2048, 2048};
  // Tile (0, 0) of 1024 pixels spans 16 cells of 64, from −17 to −2. Tile 1 then takes −1 to 14.
  const ExportTileLayout first = ExportTileLayoutOf(big, 0, 0, 1024, 1024);
  EXPECT_EQ(first.left, -17);
  EXPECT_EQ(first.right, -2);
  EXPECT_EQ(first.outW, 1024);
  EXPECT_EQ(first.outH, 1024);
  // Tile (2, 2) would start at cell 15 but is cut at the range end, 17. That leaves 3 cells, so
  // outW is 3 × 64 = 192.
  const ExportTileLayout last = ExportTileLayoutOf(big, 2, 2, 1024, 1024);
  EXPECT_EQ(last.left, 15);
  EXPECT_EQ(last.right, 17);  // the margin cell ends the range
  EXPECT_EQ(last.outW, 192);
}

TEST(CanvasViewMapping, WholeExportLayout) {
  struct Case {
    CanvasRect bounds;
    int width, height;
    int result;
    ExportAllLayout expected;
  };
  const CanvasRect cell{0, 0, 64, 64};
  // A single 64 cell spans cells −1 to 2, which is 4 cells of 64, giving 256 × 256 at full size.
  // Among these sizes only the square 2048 and 4096 succeed; the rest must return −1.
  const Case cases[] = {
      {cell, 2048, 2048, 0, {true, 1, 1, 1, 256, 256}},
      {cell, 4096, 4096, 0, {true, 1, 1, 1, 256, 256}},
      {cell, 2048, 1024, -1, {}},
      {cell, 2048, 4096, -1, {}},
      {cell, 1000, 1000, -1, {}},
      {cell, 0, 0, -1, {}},
      {cell, -2048, -2048, -1, {}},
      // Wide: t = 131 cells a texture side; one row of one tile, 35 cells of 131 high.
      {{-4096, -1024, 8192, 2048}, 2048, 2048, 0, {false, 131, 1, 1, 2048, 547}},
      {{-1024, -4096, 2048, 8192}, 2048, 2048, 0, {false, 131, 1, 1, 547, 2048}},
      // Twice the canvas: t = (130 + 2) ÷ 2 = 66, two tile columns.
      {{-4096, -1024, 8192, 2048}, 4096, 4096, 0, {false, 66, 1, 2, 4096, 1086}},
  };
  // In the wide case, height −1024..1024 spans cells −17 to 17, which is 35. So outH is 35 × 2048
  // ÷ 131 = 547.2, kept as 547. At 4096 it is 35 × 2048 ÷ 66 = 1086.1, kept as 1086.
  for (const Case& c : cases) {
    ExportAllLayout layout{};
    ASSERT_EQ(ExportAllLayoutOf(c.bounds, 2048, 2048, c.width, c.height, &layout), c.result)
        << c.width << "x" << c.height;
    // A failing result leaves the layout unchecked, so those cases need no expected values.
    if (c.result != 0) continue;
    EXPECT_EQ(layout.fullSize, c.expected.fullSize) << c.bounds.w << " at " << c.width;
    EXPECT_EQ(layout.cellsPerTexture, c.expected.cellsPerTexture) << c.bounds.w << " at " << c.width;
    EXPECT_EQ(layout.tileRows, c.expected.tileRows) << c.bounds.w << " at " << c.width;
    EXPECT_EQ(layout.tileCols, c.expected.tileCols) << c.bounds.w << " at " << c.width;
    EXPECT_EQ(layout.outW, c.expected.outW) << c.bounds.w << " at " << c.width;
    EXPECT_EQ(layout.outH, c.expected.outH) << c.bounds.w << " at " << c.width;
  }
}

// A rendering whose pixel (x, y from the top) holds the bytes x, y, 7, 9; stored bottom row first.
std::vector<std::uint8_t> rendering(int w, int h) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // h − 1 − y turns the top-based y into the stored row, so row 0 of px is the picture's
      // bottom row.
      std::uint8_t* p = &px[(std::size_t(h - 1 - y) * w + x) * 4];
      p[0] = std::uint8_t(x);
      p[1] = std::uint8_t(y);
      p[2] = 7;
      p[3] = 9;
    }
  }
  return px;
}

TEST(CanvasViewMapping, RenderingsAreCopiedTopRowFirstAndClipped) {
  struct Case {
    int imageW, imageH, capacity, column, row;
  };
  const Case cases[] = {
      {8, 6, 48, 0, 0},   // the whole rendering inside
      {6, 4, 24, 3, 2},   // clipped right and below
      {4, 4, 16, 0, 0},   // an 8 × 8 rendering into a 4 × 4 image
      {8, 8, 20, 0, 0},   // a buffer smaller than the image: 2 whole rows
      {8, 6, 48, 9, 0},   // right of the image: nothing
  };
  const int rw = 8, rh = 8;
  const std::vector<std::uint8_t> source = rendering(rw, rh);
  for (const Case& c : cases) {
    // The image holds capacity pixels plus 64 guard bytes, all 0xAB, so any write outside what the
    // function may touch shows as a changed byte.
    std::vector<std::uint8_t> image(std::size_t(c.capacity) * 4 + 64, 0xAB);
    CopyRenderingIntoImage(source.data(), rw, rh, image.data(), c.imageW, c.imageH, c.capacity,
                           c.column, c.row);
    // Only whole rows that fit in capacity can be filled. For example, capacity 20 at width 8
    // gives 20 ÷ 8 = 2 rows.
    const int rows = std::min(c.imageH, c.capacity / c.imageW);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < c.imageW; ++x) {
        const std::uint8_t* p = &image[(std::size_t(y) * c.imageW + x) * 4];
        // sx and sy name the rendering pixel that should land at image (x, y) when the rendering's
        // top-left sits at (column, row).
        const int sx = x - c.column, sy = y - c.row;
        if (sx >= 0 && sy >= 0 && sx < rw && sy < rh) {
          ASSERT_EQ(p[0], sx) << c.imageW << " at " << x << ", " << y;
          ASSERT_EQ(p[1], sy) << c.imageW << " at " << x << ", " << y;
          ASSERT_EQ(p[3], 9) << c.imageW << " at " << x << ", " << y;
        } else {
          // Outside the placed rendering, each pixel's first byte must still be the untouched
          // 0xAB.
          ASSERT_EQ(p[0], 0xAB) << c.imageW << " at " << x << ", " << y;
        }
      }
    }
    // Every byte past the checked rows, guard bytes included, must be untouched.
    for (std::size_t i = std::size_t(rows) * c.imageW * 4; i < image.size(); ++i) {
      ASSERT_EQ(image[i], 0xAB) << "byte " << i << " past the image of " << c.imageW;
    }
  }
}

}  // namespace
