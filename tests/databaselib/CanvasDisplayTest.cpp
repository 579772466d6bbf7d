#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "CanvasFixture.h"
#include "RenderContext.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255}, kWhite = {255, 255, 255, 255};
constexpr int kSide = 2048, kWindowW = 1440, kWindowH = 900;
constexpr LayerRect kWholeCanvas{-1024, -1024, 2048, 2048};

// The 2048² canvas showing itself whole, with one opaque red cell at canvas (0, 0) to (63, 63),
// on a 1440 × 900 window.
class CanvasDisplay : public CanvasTest {
 protected:
  CanvasDisplay() : CanvasTest(kSide, kWindowW, kWindowH) {}

  void SetUp() override {
    CanvasTest::SetUp();
    ASSERT_NE(canvas, nullptr);
    layer = canvas->Layer_GetActive();
    ASSERT_EQ(canvas->GetViewRect(), kWholeCanvas);
    ASSERT_NO_FATAL_FAILURE(PaintCell(0, 0, 0xff0000ff));
    window.bind();
    window.renderContext().applyWindowProjection();
  }

  // One opaque cell of the colour at cell (cx, cy), then the display refreshed.
  void PaintCell(int cx, int cy, std::uint32_t rgba) {
    const std::vector<std::uint8_t> cell = canvasfix::Solid(64, 64, rgba);
    canvas->SetRecordMode(1);
    ASSERT_EQ(canvas->LayerPaint_ImportImageData(layer, cell.data(), 64, 64, 64 * cx, 64 * cy), 0);
    canvas->RefreshLayers(false);
    canvasfix::RefreshUntilDone(*canvas);
    ASSERT_EQ(canvas->GetDisplayState(), kDisplayDone);
  }

  // The window drawn afresh with the window-sized middle of the canvas textures, one texture
  // pixel a point.
  std::vector<std::uint8_t> Show() {
    window.clear(0, 0, 0, 0);
    const float x0 = (kSide - kWindowW) / 2.0f, y0 = (kSide - kWindowH) / 2.0f;
    canvas->DisplayRect(x0, y0, x0 + kWindowW, y0 + kWindowH, 0, 0, kWindowW, kWindowH);
    return window.pixels();
  }
  // Pixel (x, y) from the window's top-left.
  static Rgba At(const std::vector<std::uint8_t>& px, int x, int y) {
    const std::uint8_t* p = &px[(std::size_t(kWindowH - 1 - y) * kWindowW + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static bool AnyOrange(const std::uint8_t* px, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 4)
      if (px[i] > 200 && px[i + 1] > 90 && px[i + 1] < 180 && px[i + 2] < 100) return true;
    return false;
  }
  // Tiles of 1024² pixels across and down.
  void ExpectExportTiles(int across, int down) {
    int a = 0, d = 0;
    ASSERT_EQ(canvas->GetExportTileCount(1024, 1024, &a, &d), 0);
    EXPECT_EQ(a, across);
    EXPECT_EQ(d, down);
  }
  // A sign over the whole window, which no export may show.
  void ShowSignOverTheWindow() {
    const skpoint corners[4] = {{0, 0}, {1439, 0}, {1439, 899}, {0, 899}};
    canvas->SetTempSign(true, corners, {720, 450}, 0);
  }
  // An export leaves the view as it was and a refresh running to show it again.
  void ExpectViewRestored(const LayerRect& view) {
    EXPECT_EQ(canvas->GetViewRect(), view);
    EXPECT_EQ(canvas->GetDisplayState(), kDisplayRefreshing);
  }

  int layer = -1;
};

TEST_F(CanvasDisplay, ViewTransformsAndRefusedViews) {
  const AFFINE_TRANSFORM toTexture = canvas->GetCanvasToViewTransform(true);
  const skpoint topLeft = AffineApplyToPoint({-1024, -1024}, toTexture);
  const skpoint bottomRight = AffineApplyToPoint({1024, 1024}, toTexture);
  EXPECT_FLOAT_EQ(topLeft.x, 0);
  EXPECT_FLOAT_EQ(topLeft.y, 2048);
  EXPECT_FLOAT_EQ(bottomRight.x, 2048);
  EXPECT_FLOAT_EQ(bottomRight.y, 0);
  const AFFINE_TRANSFORM fromTexture = canvas->GetViewToCanvasTransform(true);
  const skpoint back = AffineApplyToPoint(topLeft, fromTexture);
  EXPECT_FLOAT_EQ(back.x, -1024);
  EXPECT_FLOAT_EQ(back.y, -1024);

  // Window points and back, for loaded views and window sizes, odd ones among them.
  const LayerRect views[] = {kWholeCanvas, {-3001, 517, 4096, 1777}};
  const std::pair<float, float> windows[] = {{1440, 900}, {1001, 777}, {333, 1}};
  const skpoint points[] = {{-1024, -1024}, {0.5f, 3.25f}, {1023, -50}, {-2999.75f, 2000}};
  for (const LayerRect& view : views) {
    ASSERT_EQ(canvas->SetViewRect(view.x, view.y, view.w, view.h), 0);
    ASSERT_EQ(canvas->WaitRefreshDone(), 0);
    ASSERT_EQ(canvas->GetLoadedViewRect(), view);
    for (const auto& [ww, wh] : windows) {
      window.renderContext().setWindowSize(ww, wh);
      for (const skpoint p : points) {
        float x = p.x, y = p.y;
        canvas->CanvasToView(&x, &y);
        canvas->ViewToCanvas(&x, &y);
        EXPECT_NEAR(x, p.x, 1e-3) << view.x << "," << view.y << " in " << ww << "x" << wh;
        EXPECT_NEAR(y, p.y, 1e-3) << view.x << "," << view.y << " in " << ww << "x" << wh;
      }
    }
  }
  window.renderContext().setWindowSize(kWindowW, kWindowH);

  const LayerRect before = canvas->GetViewRect();
  EXPECT_EQ(canvas->SetViewRect(0, 0, 0, 100), -1);
  EXPECT_EQ(canvas->SetViewRect(0, 0, 100, -1), -1);
  EXPECT_EQ(canvas->GetViewRect(), before);
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayDone);
}

// ((x + w ÷ 2) ÷ 64, (y + h ÷ 2) ÷ 64) of the requested view, truncating toward zero.
TEST_F(CanvasDisplay, ViewCentreCellOfTheRequestedView) {
  const struct {
    LayerRect view;
    int cx, cy;
  } cases[] = {
      {kWholeCanvas, 0, 0},
      {{100, 50, 300, 200}, 3, 2},
      {{-300, -10, 100, 30}, -3, 0},
      {{-65, -1, 1, 1}, -1, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(canvas->SetViewRect(c.view.x, c.view.y, c.view.w, c.view.h), 0);
    int cx = 99, cy = 99;
    canvas->GetViewCentreCell(&cx, &cy);
    EXPECT_EQ(cx, c.cx) << c.view.x << "," << c.view.y;
    EXPECT_EQ(cy, c.cy) << c.view.x << "," << c.view.y;
  }
}

TEST_F(CanvasDisplay, RefreshMovesTheLoadedViewOnlyWhenDone) {
  const LayerRect wide{-2048, -2048, 4096, 4096};
  ASSERT_EQ(canvas->SetViewRect(wide.x, wide.y, wide.w, wide.h), 0);
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayViewChanged);
  EXPECT_EQ(canvas->GetViewRect(), wide);
  EXPECT_EQ(canvas->GetLoadedViewRect(), kWholeCanvas);
  canvas->RefreshLayers(false);
  EXPECT_EQ(canvas->GetLoadedViewRect(), kWholeCanvas);
  const std::vector<int> states = canvasfix::RefreshUntilDone(*canvas);
  ASSERT_EQ(canvas->GetDisplayState(), kDisplayDone);
  for (std::size_t i = 0; i + 1 < states.size(); ++i) EXPECT_NE(states[i], kDisplayDone);
  EXPECT_EQ(canvas->GetLoadedViewRect(), wide);

  // Waiting in state 6 starts the refresh itself.
  ASSERT_EQ(canvas->SetViewRect(kWholeCanvas.x, kWholeCanvas.y, kWholeCanvas.w, kWholeCanvas.h), 0);
  EXPECT_EQ(canvas->WaitRefreshDone(), 0);
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayDone);
  EXPECT_EQ(canvas->GetLoadedViewRect(), kWholeCanvas);

  // Without an active layer there is nothing to wait for.
  ASSERT_EQ(canvas->SetViewRect(wide.x, wide.y, wide.w, wide.h), 0);
  canvas->SetRecordMode(1);
  ASSERT_EQ(canvas->Layer_Delete(layer), 0);
  ASSERT_EQ(canvas->GetFirstActiveLayer(), nullptr);
  EXPECT_EQ(canvas->WaitRefreshDone(), 0);
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayDone);
}

TEST_F(CanvasDisplay, ViewChangeShowsTheLastCompositionScaled) {
  // Cells at the canvas's left and right edges, on the red cell's row.
  ASSERT_NO_FATAL_FAILURE(PaintCell(-16, 0, 0x0000ffff));
  ASSERT_NO_FATAL_FAILURE(PaintCell(15, 0, 0x0000ffff));
  // One texture pixel a point: the red cell at window (720 … 783, 450 … 513).
  std::vector<std::uint8_t> px = Show();
  EXPECT_EQ(At(px, 720, 450), kRed);
  EXPECT_EQ(At(px, 783, 513), kRed);
  EXPECT_EQ(At(px, 719, 449), kWhite);
  EXPECT_EQ(At(px, 784, 514), kWhite);

  // Twice the view: the composition shows 1024 points wide centred on the window (208 … 1231),
  // the cells at half size, until the refresh for the new view is done.
  ASSERT_EQ(canvas->SetViewRect(-2048, -2048, 4096, 4096), 0);
  px = Show();
  const int row = 460;
  EXPECT_EQ(At(px, 207, row), kWhite);
  EXPECT_EQ(At(px, 208, row), kBlue);
  EXPECT_EQ(At(px, 239, row), kBlue);
  EXPECT_EQ(At(px, 240, row), kWhite);
  EXPECT_EQ(At(px, 720, row), kRed);
  EXPECT_EQ(At(px, 751, row), kRed);
  EXPECT_EQ(At(px, 752, row), kWhite);
  EXPECT_EQ(At(px, 1199, row), kWhite);
  EXPECT_EQ(At(px, 1200, row), kBlue);
  EXPECT_EQ(At(px, 1231, row), kBlue);
  EXPECT_EQ(At(px, 1232, row), kWhite);
  EXPECT_EQ(At(px, 720, 482), kWhite);
}

TEST_F(CanvasDisplay, SignDrawsLastAndOnlyWhileShown) {
  // GL window points: the lower edge (y 420) runs through the red cell's rows 450 … 513 from
  // the top.
  const skpoint corners[4] = {{700, 420}, {800, 420}, {800, 480}, {700, 480}};
  canvas->SetTempSign(true, corners, {750, 450}, -1);
  std::vector<std::uint8_t> px = Show();
  EXPECT_TRUE(AnyOrange(px.data(), px.size()));
  // The frame's edge through the red cell, away from the handle at its middle, lies over it:
  // orange over red has no blue.
  bool overRed = false;
  for (int y = 476; y <= 482; ++y) {
    const Rgba p = At(px, 730, y);
    overRed = overRed || (p[0] > 200 && p[1] > 80 && p[1] < 130 && p[2] < 20);
  }
  EXPECT_TRUE(overRed);
  canvas->SetTempSign(false, corners, {750, 450}, -1);
  px = Show();
  EXPECT_FALSE(AnyOrange(px.data(), px.size()));
}

TEST_F(CanvasDisplay, ExportFlattensOverTheWhitePaper) {
  ExpectExportTiles(1, 1);
  ShowSignOverTheWindow();
  const LayerRect view = canvas->GetViewRect();
  // The caller's buffer holds the size asked for; the image written is smaller.
  std::vector<std::uint8_t> image(std::size_t(kSide) * kSide * 4, 0xAB);
  int width = kSide, height = kSide;
  ASSERT_EQ(canvas->ExportAllToImageBuf(image.data(), &width, &height), 0);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 256);
  // Cells −1 … 2: the red cell at rows and columns 64 … 127, top row first; the paper elsewhere.
  int wrong = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const std::uint8_t* p = &image[(std::size_t(y) * 256 + x) * 4];
      const bool inCell = x >= 64 && x < 128 && y >= 64 && y < 128;
      if (Rgba{p[0], p[1], p[2], p[3]} != (inCell ? kRed : kWhite) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << ", " << y;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(AnyOrange(image.data(), 256 * 256 * 4));
  ExpectViewRestored(view);

  // Sizes that are no square positive multiple of the canvas leave the buffer alone.
  for (auto [w, h] : {std::pair{2048, 1024}, std::pair{0, 0}, std::pair{-2048, -2048}}) {
    std::vector<std::uint8_t> untouched(64, 0xCD);
    int ww = w, hh = h;
    EXPECT_EQ(canvas->ExportAllToImageBuf(untouched.data(), &ww, &hh), -1) << w << "x" << h;
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(64, 0xCD));
    EXPECT_EQ(ww, w);
    EXPECT_EQ(hh, h);
  }
}

TEST_F(CanvasDisplay, ExportTilesStayInsideTheTileBuffer) {
  // Corner cells stretch the painted bounds over the whole canvas.
  ASSERT_NO_FATAL_FAILURE(PaintCell(-16, -16, 0x0000ffff));
  ASSERT_NO_FATAL_FAILURE(PaintCell(15, 15, 0x0000ffff));
  ASSERT_EQ(canvas->GetBoundRect(-1), kWholeCanvas);
  // Cells −17 … 17 with the margin: 35 cells, 16 a tile.
  ExpectExportTiles(3, 3);
  ShowSignOverTheWindow();
  const LayerRect view = canvas->GetViewRect();
  constexpr std::size_t kTileBytes = std::size_t(1024) * 1024 * 4;
  std::vector<std::uint8_t> tile(kTileBytes + 4096);
  const auto at = [&](int outW, int x, int y) {
    const std::uint8_t* p = &tile[(std::size_t(y) * outW + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  struct Case {
    int i, j, outSide;
    Rgba at10, at100;  // pixels (10, 10) and (100, 100)
  };
  // Tile (0, 0): the margin, then the top-left cell; (1, 1): cells −1 …, the red cell second;
  // (2, 2): the bottom-right cell, then the margin.
  for (const Case& c : {Case{0, 0, 1024, kWhite, kBlue}, Case{1, 1, 1024, kWhite, kRed},
                        Case{2, 2, 192, kBlue, kWhite}}) {
    SCOPED_TRACE("tile " + std::to_string(c.i) + ", " + std::to_string(c.j));
    std::fill(tile.begin(), tile.end(), 0xAB);
    int outW = 0, outH = 0;
    ASSERT_EQ(canvas->ExportTileToImageBuf(tile.data(), c.i, c.j, &outW, &outH, 1024, 1024), 0);
    EXPECT_EQ(outW, c.outSide);
    EXPECT_EQ(outH, c.outSide);
    EXPECT_TRUE(std::all_of(tile.begin() + kTileBytes, tile.end(), [](auto b) { return b == 0xAB; }));
    EXPECT_EQ(at(outW, 10, 10), c.at10);
    EXPECT_EQ(at(outW, 100, 100), c.at100);
    EXPECT_FALSE(AnyOrange(tile.data(), std::size_t(outW) * outH * 4));
    ExpectViewRestored(view);
  }
}

TEST_F(CanvasDisplay, BoundRectOfOneLayerAndOfAll) {
  EXPECT_EQ(canvas->GetBoundRect(layer), (LayerRect{0, 0, 64, 64}));
  EXPECT_EQ(canvas->GetBoundRect(-1), (LayerRect{0, 0, 64, 64}));
  EXPECT_EQ(canvas->GetBoundRect(12345), (LayerRect{}));
}

// The plug-in's worker asks for bounds while the drawing thread paints and changes the list.
TEST_F(CanvasDisplay, WorkerBoundRect) {
  const auto contains = [](const LayerRect& outer, const LayerRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
  };
  const LayerRect first = canvas->GetBoundRect(layer);
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::vector<std::pair<LayerRect, LayerRect>> seen;
  std::thread worker([&] {
    while (!stop.load()) {
      const LayerRect all = canvas->GetBoundRect(-1), one = canvas->GetBoundRect(layer);
      if (seen.size() < 100000) seen.emplace_back(all, one);
      reads.fetch_add(1);
    }
  });
  // Stopped and joined also when an assertion leaves the test early.
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& thread;
    void operator()() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
    ~Joiner() { (*this)(); }
  } stopWorker{stop, worker};
  while (reads.load() == 0) std::this_thread::yield();

  // 2,000 points in 20 strokes over the red cell's row; after every fifth a text layer is added,
  // rendered (which moves its bounds) and deleted.
  std::vector<LayerRect> textBounds;
  for (int stroke = 0; stroke < 20; ++stroke) {
    Line(-600 + 60 * stroke, 32, 100);
    if (stroke % 5 != 4) continue;
    canvas->SetRecordMode(1);
    const int other = canvas->Layer_Add(1, kLayerTypeText);
    ASSERT_GT(other, 0);
    textBounds.push_back(canvas->GetBoundRect(other));
    canvas->SetRecordMode(1);
    ASSERT_EQ(canvas->Text_SetText(other, "Bounds " + std::to_string(stroke)), 0);
    // The frames between strokes finish the refresh.
    canvasfix::RefreshUntilDone(*canvas);
    textBounds.push_back(canvas->GetBoundRect(other));
    canvas->SetRecordMode(1);
    ASSERT_EQ(canvas->Layer_Delete(other), 0);
    canvasfix::RefreshUntilDone(*canvas);
    // The neighbour below takes the active flag back.
    ASSERT_EQ(canvas->Layer_GetActive(), layer);
  }
  stopWorker();

  const LayerRect last = canvas->GetBoundRect(layer);
  EXPECT_TRUE(contains(last, LayerRect{-600, 0, 1240, 64}));
  EXPECT_EQ(canvas->GetBoundRect(-1), last);
  ASSERT_FALSE(seen.empty());
  // Every answer lies between the bounds before and after the painting, the text's included.
  LayerRect outer = last;
  for (const LayerRect& r : textBounds) {
    const int x0 = std::min(outer.x, r.x), y0 = std::min(outer.y, r.y);
    const int x1 = std::max(outer.x + outer.w, r.x + r.w), y1 = std::max(outer.y + outer.h, r.y + r.h);
    outer = {x0, y0, x1 - x0, y1 - y0};
  }
  int outside = 0;
  for (const auto& [all, one] : seen) {
    if (!contains(one, first) || !contains(last, one)) ++outside;
    if (!contains(all, first) || !contains(outer, all)) ++outside;
  }
  EXPECT_EQ(outside, 0);
}

}  // namespace
