// Stroke points on a 2048² canvas on llvmpipe while the display is done (argument 0) and while a
// refresh runs (argument 1), when points go through the scratch texture into the snapshot shown.
// The timed part is the points and a glFinish; the stroke's end and the refresh are not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "CanvasRefresh.h"
#include "EglWindow.h"
#include "PaintCanvas.h"
#include "RoundBrush.h"
#include "ShortForm.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSide = 2048;
constexpr int kPoints = 400;

void BM_StrokePointsByDisplayState(benchmark::State& state) {
  const bool refreshing = state.range(0) != 0;
  test::TempDir dir;
  test::EglWindow window{64, 64};
  CR_HBRUSH brush = writeRoundBrush(dir.path(), 10);
  const auto path = (dir / "points.skdb").string();
  auto canvas = std::make_unique<CPaintCanvas>(path, -kSide / 2, -kSide / 2, kSide, kSide,
                                               nullptr, kSide, kSide);
  refreshUntilDone(*canvas);
  std::vector<double> perPoint;
  double total = 0;
  int points = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (refreshing) canvas->RefreshLayers(false);
    canvas->SetRecordMode(1);
    canvas->BeginOneStroke();
    glFinish();
    state.ResumeTiming();
    const auto start = Clock::now();
    for (int i = 0; i < kPoints; ++i) {
      const int x = -900 + (i * 7) % 1800;
      const int y = -600 + 40 * round % 1200 + int(40 * std::sin(i * 0.05));
      const auto before = Clock::now();
      canvas->StrokeTo(brush, 0x3366cc, x, y, 1.0f, 0.01f, nullptr);
      perPoint.push_back(std::chrono::duration<double>(Clock::now() - before).count());
    }
    glFinish();
    total += std::chrono::duration<double>(Clock::now() - start).count();
    points += kPoints;
    state.PauseTiming();
    if (canvas->GetDisplayState() != (refreshing ? kDisplayRefreshing : kDisplayDone))
      state.SkipWithError("the display state changed during the stroke");
    canvas->EndOneStroke();
    refreshUntilDone(*canvas);
    ++round;
    state.ResumeTiming();
  }
  std::sort(perPoint.begin(), perPoint.end());
  state.counters["points_per_s"] = points / total;
  state.counters["p99_ms"] = perPoint.empty() ? 0 : 1000 * perPoint[perPoint.size() * 99 / 100];
  canvas.reset();
  CR_DestroyBrush(nullptr, brush);
}
BENCHMARK(BM_StrokePointsByDisplayState)->ArgName("refreshing")->Arg(0)->Arg(1)->Iterations(bench::inFull(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
