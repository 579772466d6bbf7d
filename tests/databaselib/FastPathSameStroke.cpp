// A stroke point draws its cells together, and copies them into a display that shows the layer
// pixel for pixel: the same display, thumbnail, cells and rows as drawing each cell on its own.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "CanvasFixture.h"
#include "FastPathSame.h"

namespace {

using fastpathfix::pixelsOf;
using fastpathfix::rowsOf;

struct StrokeCase {
  const char* name;
  int offsetX, offsetY;  // the layer's offset
  const char* filter;    // a filter of the layer's chain, or null
  int alpha;
  LayerRect view;        // the view rectangle (w 0: the whole canvas)
  bool hidden;
  // Strokes of (x, y) points, in canvas pixels; an empty one is an undo.
  std::vector<std::vector<std::pair<int, int>>> strokes;
};

// A straight line of n + 1 points.
std::vector<std::pair<int, int>> line(int x0, int y0, int x1, int y1, int n) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i <= n; ++i) points.emplace_back(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n);
  return points;
}

struct Drawn {
  std::vector<std::uint8_t> active, stroke, thumbnail, cells;
  std::vector<std::string> cellRows, eventRows;
};

Drawn drawStrokes(const StrokeCase& c, const test::TempDir& dir, const std::string& file,
                  bool oneByOne) {
  constexpr int kSide = 256;
  const std::string path = (dir / file).string();
  Drawn out;
  {
    // A brush of its own: a brush carries where its last stroke ended.
    canvasfix::Brush brush(dir, 10.0);
    CPaintCanvas canvas(path, -kSide / 2, -kSide / 2, kSide, kSide, nullptr, kSide, kSide);
    canvasfix::RefreshUntilDone(canvas);
    const int id = canvas.GetActiveLayer()->GetLayerID();
    if (c.filter) {
      EXPECT_EQ(canvas.Layer_AddFilter(id, c.filter), 0);
    }
    if (c.alpha != 255) canvas.Layer_SetAlpha(id, c.alpha, 1);
    if (c.offsetX || c.offsetY) canvas.Layer_SetOffset(id, c.offsetX, c.offsetY);
    if (c.hidden) canvas.Layer_SetVisible(id, 0);
    if (c.view.w) canvas.SetViewRect(c.view.x, c.view.y, c.view.w, c.view.h);
    canvas.RefreshLayers(false);
    canvasfix::RefreshUntilDone(canvas);
    EXPECT_EQ(canvas.GetDisplayState(), kDisplayDone);

    CPaintLayer::s_bDrawStrokeCellsOneByOne = oneByOne;
    std::uint32_t colour = 0xff3050;
    for (const auto& points : c.strokes) {
      if (points.empty()) {
        EXPECT_EQ(canvas.UndoStroke(), 0);
        continue;
      }
      canvas.SetRecordMode(1);
      canvas.BeginOneStroke();
      for (auto [x, y] : points) canvas.StrokeTo(brush.get(), colour, x, y, 1.0f, 0.01f, nullptr);
      canvas.EndOneStroke();
      colour = colour * 7 + 0x1234;
    }
    CPaintLayer::s_bDrawStrokeCellsOneByOne = false;
    // No refresh in between: what the points drew is what is compared.
    EXPECT_EQ(canvas.GetDisplayState(), kDisplayDone);
    out.active = pixelsOf(*canvas.GetActiveTexture());
    out.stroke = pixelsOf(*canvas.GetStrokeTexture());
    out.thumbnail = pixelsOf(*canvas.GetActiveLayer()->GetThumbnailTexture());
    out.cells = canvasfix::ReadLayer(canvas, id, {-192, -192, 384, 384});
    canvas.GetDatabase()->WaitQueuesEmpty();
  }
  out.cellRows = rowsOf(path, fastpathfix::kCellRows);
  out.eventRows = rowsOf(path, fastpathfix::kEventRows);
  return out;
}

TEST_F(FastPathSame, StrokeCellsEqualCellByCellDrawing) {
  const std::vector<std::pair<int, int>> across = line(-110, -95, 115, 60, 60);
  const StrokeCase cases[] = {
      {"crossing cell borders", 0, 0, nullptr, 255, {}, false, {across}},
      {"negative positions", 0, 0, nullptr, 255, {}, false, {line(-125, -126, -20, -70, 30)}},
      // Cells straddle the display's edges, so copies are cut to the texture.
      {"offset layer", 37, -21, nullptr, 255, {}, false, {across, line(100, 120, 127, -128, 40)}},
      {"view moved, same scale", 0, 0, nullptr, 255, {-170, -90, 256, 256}, false, {across}},
      {"zoomed view", 0, 0, nullptr, 255, {-200, -170, 390, 330}, false, {across}},
      {"filter chain", 0, 0, "Brightness", 255, {}, false, {across}},
      {"half transparent", 0, 0, nullptr, 120, {}, false, {across}},
      {"hidden layer", 0, 0, nullptr, 255, {}, true, {across}},
      {"one point", 0, 0, nullptr, 255, {}, false, {{{-64, 0}}}},
      {"interrupted by undo", 0, 0, nullptr, 255, {}, false,
       {across, line(-60, 80, 90, -100, 40), {}, line(-100, 20, 100, 10, 40)}},
  };
  int file = 0;
  for (const StrokeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ++file;
    const Drawn plain = drawStrokes(c, dir, "plain" + std::to_string(file) + ".skdb", true);
    const Drawn fast = drawStrokes(c, dir, "fast" + std::to_string(file) + ".skdb", false);
    EXPECT_TRUE(fast.active == plain.active) << "active texture";
    EXPECT_TRUE(fast.stroke == plain.stroke) << "stroke texture";
    EXPECT_TRUE(fast.thumbnail == plain.thumbnail) << "thumbnail";
    EXPECT_TRUE(fast.cells == plain.cells) << "cells read back";
    EXPECT_TRUE(fast.cellRows == plain.cellRows) << "stored cells";
    EXPECT_EQ(fast.eventRows, plain.eventRows);
    EXPECT_FALSE(fast.cellRows.empty());
    EXPECT_FALSE(canvasfix::AllZero(fast.thumbnail));
    EXPECT_EQ(canvasfix::AllZero(fast.active), c.hidden);
  }
}

}  // namespace
