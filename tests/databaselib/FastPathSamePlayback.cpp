// A playback of whole strokes that loads each moved view on its own thread and skips composing
// layers that drew nothing, over the awkward layers and a view moved half-way: the same display,
// thumbnail and scratch document as loader threads composing every step.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CanvasFixture.h"
#include "FastPathSame.h"
#include "PlayBackPaintCanvas.h"

namespace {

using fastpathfix::pixelsOf;
using fastpathfix::rowsOf;

struct PlaybackCase {
  const char* name;
  bool near;             // each stroke near the last one, so that few move the view
  const char* filter;    // a filter of the layer's chain, or null
  int alpha;
  int offsetX, offsetY;  // the layer's offset
  bool moveHalfWay;      // half-way, the view moved away and a reload started, then stopped
};

// 24 painted strokes, at negative positions as well, on a layer set up as the case says.
std::string paintSource(const PlaybackCase& c, const test::TempDir& dir, const std::string& file) {
  const std::string path = (dir / file).string();
  canvasfix::Brush brush(dir, 7.0);
  CPaintCanvas canvas(path, -512, -512, 1024, 1024, nullptr, 1024, 1024);
  canvasfix::RefreshUntilDone(canvas);
  canvas.SetRecordMode(1);
  const int id = canvas.GetActiveLayer()->GetLayerID();
  if (c.filter) {
    EXPECT_EQ(canvas.Layer_AddFilter(id, c.filter), 0);
  }
  if (c.alpha != 255) canvas.Layer_SetAlpha(id, c.alpha, 1);
  if (c.offsetX || c.offsetY) canvas.Layer_SetOffset(id, c.offsetX, c.offsetY);
  unsigned random = 4242;
  auto next = [&](int n) {
    random = random * 1103515245u + 12345u;
    return int((random >> 16) % unsigned(n));
  };
  int x = -100, y = 0;
  for (int s = 0; s < 24; ++s) {
    if (c.near) {
      x = std::clamp(x + next(161) - 80, -400, 300);
      y = std::clamp(y + next(161) - 80, -400, 400);
    } else {
      x = -1000 + next(1800);
      y = -1000 + next(2000);
    }
    canvas.BeginOneStroke();
    for (int i = 0; i <= 20; ++i)
      canvas.StrokeTo(brush.get(), 0x30a0f0u + 0x1000u * std::uint32_t(s), x + 9 * i,
                      y + (i * i) / 8, 1.0f, 0.01f, nullptr);
    canvas.EndOneStroke();
  }
  canvas.GetDatabase()->WaitQueuesEmpty();
  return path;
}

struct Played {
  std::vector<std::uint8_t> active, stroke, thumbnail;
  std::vector<std::string> layers, cells, events;
  int moves = 0;
};

Played play(const PlaybackCase& c, const std::string& source, const std::string& scratch,
            bool oldPaths) {
  CPlayBackPaintCanvas::s_bReloadOnCaller = !oldPaths;
  CPaintCanvas::s_bSkipEmptyComposites = !oldPaths;
  Played out;
  {
    CPlayBackPaintCanvas playback(scratch, source, -512, -512, 1024, 1024, nullptr);
    CPaintCanvas& canvas = playback.Canvas();
    canvas.WaitRefreshDone();
    LayerRect view = canvas.GetViewRect();
    int step = 0;
    while (playback.Play_Step(0) != -1) {
      out.moves += !(canvas.GetViewRect() == view);
      view = canvas.GetViewRect();
      // A load started here is stopped by the next stroke.
      if (c.moveHalfWay && ++step == 12) {
        canvas.SetViewRect(view.x + 2000, view.y - 1500, view.w, view.h);
        canvas.RefreshLayers(false);
        continue;
      }
      // Each stroke starts from a finished display, so that which strokes reload does not
      // depend on how fast a loader thread is.
      canvas.WaitRefreshDone();
    }
    canvas.WaitRefreshDone();
    out.active = pixelsOf(*canvas.GetActiveTexture());
    out.stroke = pixelsOf(*canvas.GetStrokeTexture());
    out.thumbnail = pixelsOf(*canvas.GetActiveLayer()->GetThumbnailTexture());
    canvas.GetDatabase()->WaitQueuesEmpty();
  }
  CPlayBackPaintCanvas::s_bReloadOnCaller = true;
  CPaintCanvas::s_bSkipEmptyComposites = true;
  out.layers = rowsOf(scratch, fastpathfix::kLayerRows);
  out.cells = rowsOf(scratch, fastpathfix::kCellRows);
  out.events = rowsOf(scratch, fastpathfix::kEventRows);
  return out;
}

TEST_F(FastPathSame, WholeStrokePlaybackEqualsLoaderThreads) {
  const PlaybackCase cases[] = {
      {"scattered", false, nullptr, 255, 0, 0, false},
      {"near each other", true, nullptr, 255, 0, 0, false},
      {"filter chain", false, "Brightness", 255, 0, 0, false},
      {"filter chain, near each other", true, "Brightness", 255, 0, 0, false},
      {"half transparent", true, nullptr, 120, 0, 0, false},
      {"offset layer", false, nullptr, 255, -45, 30, false},
      {"offset layer, near each other", true, nullptr, 255, 37, -21, false},
      {"view moved half-way", true, nullptr, 255, 0, 0, true},
      {"view moved half-way, scattered", false, nullptr, 255, 0, 0, true},
  };
  int file = 0;
  for (const PlaybackCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = paintSource(c, dir, "source" + std::to_string(++file) + ".skdb");
    const Played fast = play(c, source, (dir / ("fast" + std::to_string(file))).string(), false);
    const Played old = play(c, source, (dir / ("old" + std::to_string(file))).string(), true);
    // Scattered strokes reload the view nearly every time, near ones seldom.
    EXPECT_TRUE(c.near ? fast.moves < 12 : fast.moves > 12) << fast.moves;
    EXPECT_EQ(fast.moves, old.moves);
    EXPECT_FALSE(canvasfix::AllZero(fast.active));
    EXPECT_TRUE(fast.active == old.active) << "active texture";
    EXPECT_TRUE(fast.stroke == old.stroke) << "stroke texture";
    EXPECT_TRUE(fast.thumbnail == old.thumbnail) << "thumbnail";
    EXPECT_EQ(fast.layers, old.layers);
    EXPECT_FALSE(fast.cells.empty());
    EXPECT_TRUE(fast.cells == old.cells) << "cells";
    EXPECT_EQ(fast.events, old.events);
  }
}

}  // namespace
