#include <epoxy/gl.h>

#include "CanvasFixture.h"
#include "RenderContext.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kRed = {255, 0, 0, 255}, kWhite = {255, 255, 255, 255};

// The 256² canvas with one opaque red cell at canvas (0, 0) to (63, 63), shown whole.
class CanvasDisplay : public CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    ASSERT_NE(canvas, nullptr);
    layer = canvas->Layer_GetActive();
    const std::vector<std::uint8_t> red = canvasfix::Solid(64, 64, 0xff0000ff);
    canvas->SetRecordMode(1);
    ASSERT_EQ(canvas->LayerPaint_ImportImageData(layer, red.data(), 64, 64, 0, 0), 0);
    canvas->RefreshLayers(false);
    canvasfix::RefreshUntilDone(*canvas);
    ASSERT_EQ(canvas->GetDisplayState(), kDisplayDone);
    window.bind();
    window.renderContext().applyWindowProjection();
  }

  // The window drawn afresh: the whole canvas into the 64 × 64 window.
  std::vector<std::uint8_t> Show() {
    window.clear(0, 0, 0, 0);
    canvas->DisplayRect(0, 0, 256, 256, 0, 0, 64, 64);
    return window.pixels();
  }
  // Pixel (x, y) from the window's top-left.
  static Rgba At(const std::vector<std::uint8_t>& px, int x, int y) {
    const std::uint8_t* p = &px[(std::size_t(63 - y) * 64 + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static bool AnyOrange(const std::vector<std::uint8_t>& px) {
    for (std::size_t i = 0; i < px.size(); i += 4)
      if (px[i] > 200 && px[i + 1] > 90 && px[i + 1] < 180 && px[i + 2] < 100) return true;
    return false;
  }

  int layer = -1;
};

TEST_F(CanvasDisplay, ViewTransformsAndRefusedViews) {
  const AFFINE_TRANSFORM toTexture = canvas->GetCanvasToViewTransform(true);
  const skpoint topLeft = AffineApplyToPoint({-128, -128}, toTexture);
  const skpoint bottomRight = AffineApplyToPoint({128, 128}, toTexture);
  EXPECT_FLOAT_EQ(topLeft.x, 0);
  EXPECT_FLOAT_EQ(topLeft.y, 256);
  EXPECT_FLOAT_EQ(bottomRight.x, 256);
  EXPECT_FLOAT_EQ(bottomRight.y, 0);
  for (skpoint p : {skpoint{-128, -128}, skpoint{0.5f, 3.25f}, skpoint{127, -50}}) {
    float x = p.x, y = p.y;
    canvas->CanvasToView(&x, &y);
    canvas->ViewToCanvas(&x, &y);
    EXPECT_NEAR(x, p.x, 1e-3);
    EXPECT_NEAR(y, p.y, 1e-3);
  }
  const LayerRect before = canvas->GetViewRect();
  EXPECT_EQ(canvas->SetViewRect(0, 0, 0, 100), -1);
  EXPECT_EQ(canvas->SetViewRect(0, 0, 100, -1), -1);
  EXPECT_EQ(canvas->GetViewRect(), before);
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayDone);
}

TEST_F(CanvasDisplay, RefreshMovesTheLoadedViewOnlyWhenDone) {
  const LayerRect old = canvas->GetLoadedViewRect();
  const LayerRect wide{-256, -256, 512, 512};
  ASSERT_EQ(canvas->SetViewRect(wide.x, wide.y, wide.w, wide.h), 0);
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayViewChanged);
  EXPECT_EQ(canvas->GetViewRect(), wide);
  EXPECT_EQ(canvas->GetLoadedViewRect(), old);
  canvas->RefreshLayers(false);
  EXPECT_EQ(canvas->GetLoadedViewRect(), old);
  canvasfix::RefreshUntilDone(*canvas);
  EXPECT_EQ(canvas->GetLoadedViewRect(), wide);

  // Waiting in state 6 starts the refresh itself.
  ASSERT_EQ(canvas->SetViewRect(old.x, old.y, old.w, old.h), 0);
  EXPECT_EQ(canvas->WaitRefreshDone(), 0);
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayDone);
  EXPECT_EQ(canvas->GetLoadedViewRect(), old);
}

TEST_F(CanvasDisplay, ViewChangeShowsTheLastCompositionScaled) {
  // Whole canvas in the window: a quarter scale, the cell at 32 … 47.
  std::vector<std::uint8_t> px = Show();
  EXPECT_EQ(At(px, 40, 40), kRed);
  EXPECT_EQ(At(px, 56, 56), kWhite);
  EXPECT_EQ(At(px, 20, 20), kWhite);
  // Twice the view: the snapshot shows at half the canvas size (128 points) centred on the
  // window's centre, the cell at 32 … 63, until the refresh for the new view is done.
  ASSERT_EQ(canvas->SetViewRect(-256, -256, 512, 512), 0);
  px = Show();
  EXPECT_EQ(At(px, 40, 40), kRed);
  EXPECT_EQ(At(px, 56, 56), kRed);
  EXPECT_EQ(At(px, 28, 28), kWhite);
}

TEST_F(CanvasDisplay, SignDrawsLastAndOnlyWhileShown) {
  // GL window points: the lower edge runs through the red cell's rows 32 … 47 from the top.
  const skpoint corners[4] = {{10, 24}, {54, 24}, {54, 54}, {10, 54}};
  canvas->SetTempSign(true, corners, {32, 32}, -1);
  std::vector<std::uint8_t> px = Show();
  EXPECT_TRUE(AnyOrange(px));
  // The frame's edge through the red cell lies over it: orange over red has no blue.
  bool overRed = false;
  for (int y = 38; y <= 41; ++y) {
    const Rgba p = At(px, 40, y);
    overRed = overRed || (p[0] > 200 && p[1] > 80 && p[1] < 130 && p[2] < 20);
  }
  EXPECT_TRUE(overRed);
  canvas->SetTempSign(false, corners, {32, 32}, -1);
  EXPECT_FALSE(AnyOrange(Show()));
}

TEST_F(CanvasDisplay, ExportFlattensOverTheWhitePaper) {
  int across = 0, down = 0;
  ASSERT_EQ(canvas->GetExportTileCount(1024, 1024, &across, &down), 0);
  EXPECT_EQ(across, 1);
  EXPECT_EQ(down, 1);

  const skpoint corners[4] = {{0, 0}, {63, 0}, {63, 63}, {0, 63}};
  canvas->SetTempSign(true, corners, {32, 32}, 0);
  const LayerRect view = canvas->GetViewRect();
  std::vector<std::uint8_t> image(256 * 256 * 4 + 64, 0xAB);
  int width = 256, height = 256;
  ASSERT_EQ(canvas->ExportAllToImageBuf(image.data(), &width, &height), 0);
  EXPECT_EQ(width, 256);
  EXPECT_EQ(height, 256);
  // Cells −1 … 2: the red cell at rows and columns 64 … 127, top row first; the paper elsewhere.
  const auto at = [&](int x, int y) {
    const std::uint8_t* p = &image[(std::size_t(y) * 256 + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  for (int y : {0, 63, 64, 127, 128, 255}) {
    for (int x : {0, 63, 64, 127, 128, 255}) {
      const bool inCell = x >= 64 && x < 128 && y >= 64 && y < 128;
      EXPECT_EQ(at(x, y), inCell ? kRed : kWhite) << x << ", " << y;
    }
  }
  EXPECT_FALSE(AnyOrange(std::vector<std::uint8_t>(image.begin(), image.begin() + 256 * 256 * 4)));
  EXPECT_EQ(canvas->GetViewRect(), view);
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayRefreshing);

  // Sizes that are no square multiple of the canvas leave the buffer alone.
  for (auto [w, h] : {std::pair{256, 128}, std::pair{0, 0}, std::pair{-256, -256}}) {
    std::vector<std::uint8_t> untouched(64, 0xCD);
    int ww = w, hh = h;
    EXPECT_EQ(canvas->ExportAllToImageBuf(untouched.data(), &ww, &hh), -1) << w << "x" << h;
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(64, 0xCD));
    EXPECT_EQ(ww, w);
  }
}

TEST_F(CanvasDisplay, ExportTileStaysInsideTheTileBuffer) {
  // Paint over the whole canvas: bounds (−128, −128, 256, 256).
  const std::vector<std::uint8_t> blue = canvasfix::Solid(256, 256, 0x0000ffff);
  ASSERT_EQ(canvas->LayerPaint_ImportImageData(layer, blue.data(), 256, 256, -128, -128), 0);
  ASSERT_EQ(canvas->GetBoundRect(-1), (LayerRect{-128, -128, 256, 256}));
  const LayerRect view = canvas->GetViewRect();
  std::vector<std::uint8_t> tile(128 * 128 * 4 + 4096, 0xAB);
  int outW = 0, outH = 0;
  ASSERT_EQ(canvas->ExportTileToImageBuf(tile.data(), 0, 0, &outW, &outH, 128, 128), 0);
  EXPECT_EQ(outW, 128);
  EXPECT_EQ(outH, 128);
  for (std::size_t i = 128 * 128 * 4; i < tile.size(); ++i) ASSERT_EQ(tile[i], 0xAB) << "byte " << i;
  // Cells −3 and −2: one cell of paper, then the painting.
  EXPECT_EQ((Rgba{tile[0], tile[1], tile[2], tile[3]}), kWhite);
  const std::uint8_t* painted = &tile[(std::size_t(100) * 128 + 100) * 4];
  EXPECT_EQ((Rgba{painted[0], painted[1], painted[2], painted[3]}), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(canvas->GetViewRect(), view);
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayRefreshing);
}

TEST_F(CanvasDisplay, BoundRectOfOneLayerAndOfAll) {
  EXPECT_EQ(canvas->GetBoundRect(layer), (LayerRect{0, 0, 64, 64}));
  EXPECT_EQ(canvas->GetBoundRect(-1), (LayerRect{0, 0, 64, 64}));
  EXPECT_EQ(canvas->GetBoundRect(12345), (LayerRect{}));
}

}  // namespace
