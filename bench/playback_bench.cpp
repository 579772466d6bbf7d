// The playback canvas on llvmpipe in an EGL surfaceless context: replaying stroke points one by
// one against painting the same points through a canvas directly, whole strokes with one display
// refresh step each, and one visibility change over four fully stored layers, its wait included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BrushPackageFile.h"
#include "Corvelapi.h"
#include "Database.h"
#include "EglWindow.h"
#include "PaintCanvas.h"
#include "PlayBackPaintCanvas.h"
#include "ShortForm.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
// The view the painting tools give a playback: canvas and view 1024² round the origin.
constexpr int kView = 1024;
constexpr int kOrigin = -kView / 2;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Setup {
  test::TempDir dir;
  test::EglWindow window{64, 64};
  // One brush whose random-driven settings are 0; playback makes its brushes from package entries.
  bool package = CR_Init(test::WriteBrushPackage(dir / "brushes.dat", "round.bru",
                                                 "opaque 1\nopaque_multiply 1\nhardness 0.9\n"
                                                 "dabs_per_actual_radius 2\nradius_logarithmic 2.3\n")
                             .c_str()) == 1;
};

Setup& setup() {
  static Setup s;
  return s;
}

std::string freshPath(const std::string& name) {
  const std::string path = setup().dir / name;
  std::remove(path.c_str());
  return path;
}

std::unique_ptr<CPaintCanvas> newCanvas(const std::string& path) {
  return std::make_unique<CPaintCanvas>(path, kOrigin, kOrigin, kView, kView, nullptr, kView,
                                        kView);
}

std::unique_ptr<CPlayBackPaintCanvas> newPlayback(const std::string& source) {
  return std::make_unique<CPlayBackPaintCanvas>(freshPath("scratch.skdb"), source, kOrigin,
                                                kOrigin, kView, kView, nullptr);
}

bool ready(benchmark::State& state) {
  if (setup().package) return true;
  state.SkipWithError("the brush package did not open");
  return false;
}

// Stroke s of a document: n points along a wave, left to right, from (x, y).
void stroke(CPaintCanvas& canvas, CR_HBRUSH brush, int s, int x, int y, int n, int step) {
  canvas.BeginOneStroke();
  for (int i = 0; i < n; ++i) {
    canvas.StrokeTo(brush, 0x3366cc + s, x + i * step, y + int(20 * std::sin(i * 0.1)), 1.0f,
                    0.01f, nullptr);
  }
  canvas.EndOneStroke();
}

// Per point: 50 strokes of 200 points painted through a canvas, against the same points replayed
// one by one from the document that painting left; both until their files hold every cell.
void BM_PlaybackPointsAgainstPainting(benchmark::State& state) {
  if (!ready(state)) return;
  const int kStrokes = bench::inFull(50, 3), kPoints = bench::inFull(200, 20);
  double painting = 0, replay = 0;
  for (auto _ : state) {
    const std::string source = freshPath("points.skdb");
    {
      auto canvas = newCanvas(source);
      canvas->WaitRefreshDone();
      auto start = Clock::now();
      CR_HBRUSH brush = canvas->Brush_CreateFromPackage("round.bru");
      for (int s = 0; s < kStrokes; ++s)
        stroke(*canvas, brush, s, -450, -450 + 18 * s, kPoints, 4);
      canvas->Brush_Destroy(brush);
      canvas->GetDatabase()->WaitQueuesEmpty();
      painting += secondsSince(start);
    }
    auto playback = newPlayback(source);
    playback->Canvas().WaitRefreshDone();
    auto start = Clock::now();
    while (playback->Play_Step(1) != -1) {
    }
    playback->Canvas().GetDatabase()->WaitQueuesEmpty();
    replay += secondsSince(start);
  }
  const double points = double(state.iterations()) * kStrokes * kPoints;
  state.counters["paint_us_per_point"] = 1e6 * painting / points;
  state.counters["replay_us_per_point"] = 1e6 * replay / points;
  state.counters["replay_over_paint"] = replay / painting;
}
BENCHMARK(BM_PlaybackPointsAgainstPainting)->Iterations(bench::inFull(3))->Unit(benchmark::kMillisecond);

// 500 stored strokes on layer 1, each over 4 to 16 cells of one row within 32 × 32 cells
// (2048² pixels, four views), two points a cell: the log and the cells as a canvas leaves them.
// Scattered: each stroke anywhere, so nearly every stroke moves the view and reloads it.
// Coherent: each stroke starts within three cells of the last one's end, as a painter works.
std::string wholeStrokeSource(bool coherent) {
  const std::string source = freshPath(coherent ? "coherent.skdb" : "scattered.skdb");
  CDatabase db(source);
  int index = 0;
  auto log = [&](int eventClass, int strokeID, std::initializer_list<float> paras) {
    db.AddEvent(MakeEvent(++index, eventClass, strokeID, paras));
  };
  log(kEventLayerAdd, 0, {1, 0, 0});
  std::vector<std::uint8_t> pixels(kCellBytes);
  unsigned random = 12345;
  auto next = [&](int n) {
    random = random * 1103515245u + 12345u;
    return int((random >> 16) % unsigned(n));
  };
  int cx = -4, cy = 0;
  for (int s = 1; s <= bench::inFull(500, 20); ++s) {
    const int cells = 4 + next(13);
    if (coherent) {
      cx = std::clamp(cx + next(7) - 3 - cells / 2, -16, 16 - cells);
      cy = std::clamp(cy + next(7) - 3, -16, 15);
    } else {
      cx = -16 + next(33 - cells);
      cy = -16 + next(32);
    }
    log(kEventBeginOneStroke, s, {1});
    for (int c = 0; c < cells; ++c) {
      for (int p = 0; p < 2; ++p) {
        log(kEventStrokeTo, s,
            {0, 0x3366cc, float((cx + c) * 64 + 16 + 32 * p), float(cy * 64 + 32), 1, 0.01f});
      }
      for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(s + c + i);
      db.AddCellToQueue(pixels.data(), cx + c, cy, s, 1);
    }
    log(kEventEndOneStroke, s, {1});
  }
  db.WaitQueuesEmpty();
  return source;
}

// Whole strokes, one display refresh step after each step, as a playback bar drives it.
void BM_PlaybackWholeStrokes(benchmark::State& state) {
  if (!ready(state)) return;
  const std::string source = wholeStrokeSource(state.range(0) != 0);
  // threads:1 is the peer: each moved view loaded by loader threads, as before.
  CPlayBackPaintCanvas::s_bReloadOnCaller = state.range(1) == 0;
  double seconds = 0;
  int strokes = 0, moves = 0;
  for (auto _ : state) {
    auto playback = newPlayback(source);
    strokes += playback->Play_GetMaxStroke();
    playback->Canvas().WaitRefreshDone();
    const auto start = Clock::now();
    LayerRect view = playback->Canvas().GetViewRect();
    while (playback->Play_Step(0) != -1) {
      playback->Canvas().RefreshDisplay();
      const LayerRect now = playback->Canvas().GetViewRect();
      moves += now.x != view.x || now.y != view.y;
      view = now;
    }
    seconds += secondsSince(start);
  }
  CPlayBackPaintCanvas::s_bReloadOnCaller = true;
  state.counters["strokes_per_s"] = strokes / seconds;
  state.counters["view_moves"] = double(moves) / double(state.iterations());
}
BENCHMARK(BM_PlaybackWholeStrokes)
    ->ArgNames({"coherent", "threads"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(bench::inFull(2))
    ->Unit(benchmark::kMillisecond);

// Four layers of 256 stored cells each in view; the last event shows the hidden top one again.
const std::string& fourLayerSource() {
  static const std::string path = [] {
    const std::string source = freshPath("layers.skdb");
    auto canvas = newCanvas(source);
    std::vector<std::uint8_t> pixels(std::size_t(kView) * kView * 4);
    int top = 1;
    for (int layer = 0; layer < 4; ++layer) {
      if (layer > 0) {
        top = canvas->Layer_Add(layer, kLayerTypePaint);
        canvas->Layer_SetActive(top);
      }
      for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t((i / 4 * (layer + 3) + i % 4 * 50) & 0xff);
      canvas->LayerPaint_ImportImageData(top, pixels.data(), kView, kView, kOrigin, kOrigin);
    }
    canvas->Layer_SetVisible(top, 0);
    canvas->Layer_SetVisible(top, 1);
    return source;
  }();
  return path;
}

void BM_PlaybackShowLayer(benchmark::State& state) {
  if (!ready(state)) return;
  // threads:1 is the peer: the layers after the first loaded by loader threads, as before.
  CPlayBackPaintCanvas::s_bReloadOnCaller = state.range(0) == 0;
  const std::string& source = fourLayerSource();
  const int newest = CDatabase(source).GetMaxEventIndex();
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto playback = newPlayback(source);
    playback->Play_Seek(newest - 1);
    playback->Canvas().WaitRefreshDone();
    playback->Canvas().GetDatabase()->WaitQueuesEmpty();
    state.ResumeTiming();
    const auto start = Clock::now();
    playback->Play_Step(0);
    seconds += secondsSince(start);
    state.PauseTiming();
    playback.reset();
    state.ResumeTiming();
  }
  CPlayBackPaintCanvas::s_bReloadOnCaller = true;
  state.counters["step_ms"] = 1000 * seconds / double(state.iterations());
}
BENCHMARK(BM_PlaybackShowLayer)->ArgName("threads")->Arg(0)->Arg(1)->Iterations(bench::inFull(5))->Unit(benchmark::kMillisecond);

}  // namespace
