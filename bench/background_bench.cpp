// The background's redraw on llvmpipe in an EGL surfaceless context: the bundle matte tiled over
// a 2048² canvas viewed whole (a ratio change redraws every tile), against the same tiles drawn
// with one render-target pass each, and a centred picture as one quad.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CTexture2d.h"
#include "DisplayTexture.h"
#include "EglWindow.h"
#include "ImageToBuffer.h"
#include "MovingBackgroundTexture.h"
#include "SKContextInfo.h"

namespace {

constexpr int kCanvas = 2048;

struct Setup {
  test::EglWindow window{64, 64};
  int owner = 0;
  std::unique_ptr<CMovingBackgroundTexture> background;

  Setup() {
    CSKContextInfo::GetInstance()->SetCurrentCanvas(&owner);
    background = std::make_unique<CMovingBackgroundTexture>(nullptr, kCanvas, kCanvas, -1024,
                                                            -1024, 2048, 2048, -1);
  }
  ~Setup() {
    background.reset();
    CSKContextInfo::GetInstance()->RemoveCanvas(&owner);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

bool ready(benchmark::State& state, Setup& s) {
  if (!s.window.ok()) {
    state.SkipWithError(s.window.error().c_str());
    return false;
  }
  if (s.background->SetBackground("mat-background.png", true, true) != 0) {
    state.SkipWithError("mat-background.png not found");
    return false;
  }
  return true;
}

void BM_BackgroundTiledRedraw(benchmark::State& state) {
  Setup& s = setup();
  if (!ready(state, s)) return;
  bool flip = false;
  for (auto _ : state) {
    // Both ratios give 32-pixel tiles: the same work each time.
    s.background->SetRatio((flip = !flip) ? 1.001f : 1.0f);
    glFinish();
  }
}
BENCHMARK(BM_BackgroundTiledRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same tile rectangles, one render-target pass each.
void BM_BackgroundTilePerPass(benchmark::State& state) {
  Setup& s = setup();
  if (!ready(state, s)) return;
  const int side = s.background->GetImageWidth();
  std::vector<uint8_t> pixels(size_t(side) * side * 4);
  int w = side, h = side;
  if (GetImageInfo("mat-background.png", true, &w, &h, pixels.data(), 1) != 0) {
    state.SkipWithError("mat-background.png cannot be decoded");
    return;
  }
  CTexture2D tile(pixels.data(), side, side);
  CDisplayTexture target(kCanvas, kCanvas);
  const int first = (-1024 + 1 - side) / side;
  const int count = (2048 + side + 1) / side + 1;
  for (auto _ : state) {
    target.Clear(255, 255, 255, 255);
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j <= count; ++j) {
        target.DrawTexture2D(&tile, float((first + j) * side + 1024),
                             float((first + i) * side + 1024), float(side), float(side), 1, 1,
                             false);
      }
    }
    glFinish();
  }
}
BENCHMARK(BM_BackgroundTilePerPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackgroundCentredRedraw(benchmark::State& state) {
  Setup& s = setup();
  if (!ready(state, s)) return;
  s.background->SetRatio(32.0f);  // the 32-pixel matte over the whole canvas
  s.background->SetTiled(false);
  bool flip = false;
  for (auto _ : state) {
    s.background->SetRatio((flip = !flip) ? 32.0f : 31.9f);
    glFinish();
  }
  s.background->SetTiled(true);
  s.background->SetRatio(1.0f);
}
BENCHMARK(BM_BackgroundCentredRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
