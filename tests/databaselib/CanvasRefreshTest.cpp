// Refresh steps compose the layers below, at and above the active one into their own textures;
// points painted while a refresh runs are added to the snapshot shown meanwhile.
#include <cstring>

#include "CanvasFixture.h"
#include "DisplayTexture.h"

using canvasfix::RefreshUntilDone;
using canvasfix::Solid;

namespace {

// A display texture pixel at canvas point (x, y); the view is the whole canvas.
std::array<std::uint8_t, 4> PixelAt(CDisplayTexture& texture, int x, int y) {
  const int w = texture.GetWidth(), h = texture.GetHeight();
  std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4);
  EXPECT_EQ(texture.ReadPixels(pixels.data(), nullptr), 0);
  const int column = x + w / 2, rowFromBottom = h - 1 - (y + h / 2);
  const std::uint8_t* p = &pixels[(std::size_t(rowFromBottom) * w + column) * 4];
  return {p[0], p[1], p[2], p[3]};
}

using CanvasRefresh = CanvasTest;

TEST_F(CanvasRefresh, OneLayerFinishesWithOneRedrawCall) {
  RefreshUntilDone(*canvas);
  canvasfix::g_redraws = 0;
  testing::internal::CaptureStdout();
  canvas->RefreshLayers(false);
  const auto states = RefreshUntilDone(*canvas);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(canvas->GetDisplayState(), kDisplayDone);
  const auto refreshed = out.find("refreshed 0 layer\n");
  const auto prepared = out.find("display prepare :refreshed\n");
  ASSERT_NE(refreshed, std::string::npos) << out;
  ASSERT_NE(prepared, std::string::npos) << out;
  EXPECT_LT(refreshed, prepared);
  EXPECT_EQ(canvasfix::g_redraws.load(), 1);
}

TEST_F(CanvasRefresh, LayersLandBelowAtAndAboveTheActiveOne) {
  const std::array<std::uint32_t, 3> colours = {0xff0000ff, 0x00ff00ff, 0x0000ffff};
  const std::array<int, 3> xs = {-100, -20, 60};
  canvas->Layer_Add(1, 0);
  canvas->Layer_Add(2, 0);
  for (int id = 1; id <= 3; ++id) {
    canvas->SetRecordMode(1);
    canvas->Layer_SetActive(id);
    const auto pixels = Solid(32, 32, colours[id - 1]);
    canvas->LayerPaint_ImportImageData(id, pixels.data(), 32, 32, xs[id - 1], 0);
  }
  canvas->Layer_SetActive(2);
  RefreshUntilDone(*canvas);
  canvas->RefreshLayers(false);
  const auto states = RefreshUntilDone(*canvas);
  ASSERT_EQ(canvas->GetDisplayState(), kDisplayDone);
  EXPECT_NE(std::find(states.begin(), states.end(), kDisplayActiveDone), states.end());

  CDisplayTexture* textures[3] = {canvas->GetBelowTexture(), canvas->GetActiveTexture(),
                                  canvas->GetAboveTexture()};
  for (int t = 0; t < 3; ++t) {
    for (int l = 0; l < 3; ++l) {
      SCOPED_TRACE("texture " + std::to_string(t) + " layer " + std::to_string(l));
      const auto pixel = PixelAt(*textures[t], xs[l] + 16, 16);
      const std::array<std::uint8_t, 4> expected =
          t == l ? std::array<std::uint8_t, 4>{std::uint8_t(colours[l] >> 24),
                                               std::uint8_t(colours[l] >> 16),
                                               std::uint8_t(colours[l] >> 8), 255}
                 : std::array<std::uint8_t, 4>{0, 0, 0, 0};
      EXPECT_EQ(pixel, expected);
    }
  }
}

TEST_F(CanvasRefresh, DeletingTheOnlyLayerEndsTheRefreshAtOnce) {
  ASSERT_EQ(canvas->Layer_Delete(1), 0);
  canvas->RefreshLayers(true);
  canvas->RefreshDisplay();
  EXPECT_EQ(canvas->GetDisplayState(), kDisplayDone);
}

// What painting during a refresh leaves: the snapshot texture, the scratch texture after the
// last point (the whole-canvas display shows it too) and the cells reported.
struct PaintedDuringRefresh {
  std::vector<std::uint8_t> stroke;
  std::vector<std::uint8_t> scratch;
  DirtyCellMap cells;
  int changed = 0;  // snapshot pixels the points changed
};

class CanvasRefreshStrokes : public CanvasTest, public testing::WithParamInterface<LayerRect> {
 protected:
  // On a fresh document: a half-transparent block, the view loaded, a refresh started, then
  // strokes along and across the texture edges, outside the view and in the middle, with a small
  // and a large brush; halfway a tile is exported, which leaves the scratch holding the layer.
  PaintedDuringRefresh Paint(const std::string& name, bool wholeScratch) {
    canvas.reset();
    canvas = std::make_unique<CPaintCanvas>((dir / name).string(), -side / 2, -side / 2, side,
                                            side, nullptr, side, side);
    const LayerRect view = GetParam();
    const auto block = Solid(150, 90, 0x30406080);
    canvas->SetRecordMode(1);
    EXPECT_EQ(canvas->LayerPaint_ImportImageData(canvas->Layer_GetActive(), block.data(), 150, 90,
                                                 view.x + 20, view.y + 30),
              0);
    EXPECT_EQ(canvas->SetViewRect(view.x, view.y, view.w, view.h), 0);
    canvas->RefreshLayers(false);
    RefreshUntilDone(*canvas);
    EXPECT_EQ(canvas->GetLoadedViewRect(), view);
    canvas->RefreshLayers(false);
    PaintedDuringRefresh out;
    const std::vector<std::uint8_t> before = Read(*canvas->GetStrokeTexture());

    const int x0 = view.x, y0 = view.y, x1 = view.x + view.w - 1, y1 = view.y + view.h - 1;
    const std::vector<std::vector<std::pair<int, int>>> strokes = {
        {{x0 - 40, y0 + 2}, {x0 + 60, y0 + 1}, {x1 - 60, y0 + 3}, {x1 + 40, y0 + 2}},
        {{x0 + 1, y0 + 1}}, {{x1, y1}}, {{x0 + 2, y1 - 1}}, {{x1 - 1, y0 + 100}},
        {{x0 - 300, y0 - 200}, {x0 - 250, y0 - 240}},
        {{x0 + view.w / 2, y0 + view.h / 2}, {x0 + view.w / 2 + 30, y0 + view.h / 2 + 25}},
    };
    // Brushes keep state from stroke to stroke: each run has its own.
    const canvasfix::Brush small{dir, 4.0}, large{dir, 30.0};
    CPaintCanvas::s_bWholeScratchPoints = wholeScratch;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
      if (i == 3) {
        std::vector<std::uint8_t> tile(64 * 64 * 4);
        int tileW = 0, tileH = 0;
        EXPECT_EQ(canvas->ExportTileToImageBuf(tile.data(), 0, 0, &tileW, &tileH, 64, 64), 0);
      }
      CR_HBRUSH b = i % 2 == 0 ? large.get() : small.get();
      canvas->SetRecordMode(1);
      canvas->BeginOneStroke();
      for (auto [x, y] : strokes[i]) canvas->StrokeTo(b, 0xcc3311, x, y, 1.0f, 0.01f, &out.cells);
      if (i + 1 == strokes.size()) out.scratch = Read(*canvas->GetScratchTexture());
      canvas->EndOneStroke();
      EXPECT_EQ(canvas->GetDisplayState(), kDisplayRefreshing);
    }
    CPaintCanvas::s_bWholeScratchPoints = false;
    out.stroke = Read(*canvas->GetStrokeTexture());
    for (std::size_t i = 0; i < before.size(); i += 4)
      out.changed += std::memcmp(&before[i], &out.stroke[i], 4) != 0;
    canvas.reset();
    return out;
  }

  static std::vector<std::uint8_t> Read(CDisplayTexture& texture) {
    std::vector<std::uint8_t> pixels(std::size_t(texture.GetWidth()) * texture.GetHeight() * 4);
    EXPECT_EQ(texture.ReadPixels(pixels.data(), nullptr), 0);
    return pixels;
  }
  // Pixels that differ, the first few named (x, y from the bottom-left).
  int Differences(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                  const char* what) const {
    int wrong = 0;
    for (std::size_t i = 0; i < want.size(); i += 4) {
      if (std::memcmp(&got[i], &want[i], 4) == 0) continue;
      if (wrong++ < 5)
        ADD_FAILURE() << what << " pixel " << (i / 4) % side << ", " << (i / 4) / side << ": "
                      << int(got[i + 3]) << " alpha, want " << int(want[i + 3]);
    }
    return wrong;
  }
};

// Each point clears and composes only the pixels its cells cover; what it leaves must be what
// clearing and composing the whole texture leaves, pixel for pixel.
TEST_P(CanvasRefreshStrokes, PointsLeaveWhatWholeTextureCompositionLeaves) {
  const PaintedDuringRefresh clipped = Paint("clipped.skdb", false);
  const PaintedDuringRefresh whole = Paint("whole.skdb", true);
  ASSERT_GT(whole.changed, 1000);
  ASSERT_EQ(clipped.stroke.size(), whole.stroke.size());
  EXPECT_EQ(Differences(clipped.stroke, whole.stroke, "snapshot"), 0);
  EXPECT_EQ(Differences(clipped.scratch, whole.scratch, "scratch"), 0);
  EXPECT_FALSE(canvasfix::AllZero(whole.scratch));
  EXPECT_EQ(clipped.cells.size(), whole.cells.size());
  EXPECT_TRUE(std::equal(clipped.cells.begin(), clipped.cells.end(), whole.cells.begin(),
                         whole.cells.end(), [](const auto& a, const auto& b) {
                           return !stroke_cmp()(a.first, b.first) && !stroke_cmp()(b.first, a.first);
                         }));
}

// The 256² textures hold twice their size at odd offsets, and 1.5 × 1.17 of it.
INSTANTIATE_TEST_SUITE_P(Views, CanvasRefreshStrokes,
                         testing::Values(LayerRect{-251, -263, 512, 512},
                                         LayerRect{-97, -131, 384, 300}));

}  // namespace
