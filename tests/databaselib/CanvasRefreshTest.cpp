// Refresh steps compose the layers below, at and above the active one into their own textures.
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

}  // namespace
