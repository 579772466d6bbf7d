// The canvas on llvmpipe in an EGL surfaceless context: stroke points into a 2048² canvas until
// the document's queues are empty (against the same with each changed cell drawn on its own),
// undo and redo of a stroke with the refresh they start and of an imported photo, and refresh
// steps of an active layer with done layers below it against the same with none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <epoxy/gl.h>

#include "CanvasRefresh.h"
#include "Corvelapi.h"
#include "Database.h"
#include "DisplayTexture.h"
#include "EglWindow.h"
#include "PaintCanvas.h"
#include "PaintLayer.h"
#include "RoundBrush.h"
#include "ShortForm.h"
#include "TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSide = 2048;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Setup {
  test::TempDir dir;
  test::EglWindow window{64, 64};
};

Setup& setup() {
  static Setup s;
  return s;
}

CR_HBRUSH roundBrush(double radius) { return writeRoundBrush(setup().dir.path(), radius); }

std::unique_ptr<CPaintCanvas> newCanvas(const std::string& name) {
  const auto path = (setup().dir / name).string();
  std::remove(path.c_str());
  auto canvas = std::make_unique<CPaintCanvas>(path, -kSide / 2, -kSide / 2, kSide, kSide,
                                               nullptr, kSide, kSide);
  return canvas;
}

// A wavy stroke of n points through the middle of the canvas.
void stroke(CPaintCanvas& canvas, CR_HBRUSH brush, int n, std::vector<double>* perPoint) {
  canvas.SetRecordMode(1);
  canvas.BeginOneStroke();
  for (int i = 0; i < n; ++i) {
    const int x = -900 + (i * 7) % 1800;
    const int y = -600 + (i / 257) * 150 + int(40 * std::sin(i * 0.05));
    const auto start = Clock::now();
    canvas.StrokeTo(brush, 0x3366cc, x, y, 1.0f, 0.01f, nullptr);
    if (perPoint) perPoint->push_back(secondsSince(start));
  }
  canvas.EndOneStroke();
}

void strokePoints(benchmark::State& state) {
  CR_HBRUSH brush = roundBrush(double(state.range(0)));
  std::vector<double> perPoint;
  double total = 0, waited = 0;
  int points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto canvas = newCanvas("stroke.skdb");
    refreshUntilDone(*canvas);
    state.ResumeTiming();
    const auto start = Clock::now();
    stroke(*canvas, brush, 2000, &perPoint);
    const auto drawn = Clock::now();
    canvas->GetDatabase()->WaitQueuesEmpty();
    waited += secondsSince(drawn);
    total += secondsSince(start);
    points += 2000;
    state.PauseTiming();
    canvas.reset();
    state.ResumeTiming();
  }
  std::sort(perPoint.begin(), perPoint.end());
  state.counters["points_per_s"] = points / total;
  // The part of the time spent waiting for the document to store what the points queued.
  state.counters["store_wait_ms"] = 1000 * waited / double(state.iterations());
  state.counters["p50_ms"] = perPoint.empty() ? 0 : 1000 * perPoint[perPoint.size() / 2];
  state.counters["p99_ms"] = perPoint.empty() ? 0 : 1000 * perPoint[perPoint.size() * 99 / 100];
  CR_DestroyBrush(nullptr, brush);
}
void BM_CanvasStroke(benchmark::State& state) { strokePoints(state); }
BENCHMARK(BM_CanvasStroke)->Arg(10)->Arg(50)->Iterations(bench::inFull(2))->Unit(benchmark::kMillisecond);

// The peer: each changed cell drawn into the thumbnail and the display in turn, as before.
void BM_CanvasStrokeCellByCell(benchmark::State& state) {
  CPaintLayer::s_bDrawStrokeCellsOneByOne = true;
  strokePoints(state);
  CPaintLayer::s_bDrawStrokeCellsOneByOne = false;
}
BENCHMARK(BM_CanvasStrokeCellByCell)->Arg(10)->Iterations(bench::inFull(2))->Unit(benchmark::kMillisecond);

// Undo, then refresh steps until done; redo alike; and the two together.
void BM_CanvasUndoRedo(benchmark::State& state) {
  CR_HBRUSH brush = roundBrush(10);
  auto canvas = newCanvas("undo.skdb");
  refreshUntilDone(*canvas);
  stroke(*canvas, brush, 2000, nullptr);  // stored cells in view
  stroke(*canvas, brush, 250, nullptr);
  refreshUntilDone(*canvas);
  double undo = 0, redo = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    canvas->UndoStroke();
    refreshUntilDone(*canvas);
    undo += secondsSince(start);
    start = Clock::now();
    canvas->RedoStroke();
    refreshUntilDone(*canvas);
    redo += secondsSince(start);
  }
  state.counters["undo_ms"] = 1000 * undo / double(state.iterations());
  state.counters["redo_ms"] = 1000 * redo / double(state.iterations());
  canvas.reset();
  CR_DestroyBrush(nullptr, brush);
}
BENCHMARK(BM_CanvasUndoRedo)->Iterations(bench::inFull(5))->Unit(benchmark::kMillisecond);

// The same for an imported 1472 × 1104 photo on an image layer: each step moves the layer to
// another stroke and rebuilds its picture from the cells.
void BM_ImportedPhotoUndoRedo(benchmark::State& state) {
  constexpr int kW = 1472, kH = 1104;
  auto canvas = newCanvas("photo.skdb");
  std::vector<std::uint8_t> photo(std::size_t(kW) * kH * 4);
  for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = i % 4 == 3 ? 255 : std::uint8_t(i * 7);
  canvas->SetRecordMode(1);
  const int id = canvas->Layer_Add(1, 2);
  canvas->Layer_SetOffset(id, -kW / 2, -kH / 2);
  canvas->Layer_SetBounds(id, 0, 0, kW, kH);
  canvas->SetRecordMode(1);
  canvas->LayerPaint_ImportImageData(id, photo.data(), kW, kH, 0, 0);
  refreshUntilDone(*canvas);
  double undo = 0, redo = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    canvas->UndoStroke();  // stops on the import's own event
    canvas->UndoStroke();  // the cells and the picture go
    refreshUntilDone(*canvas);
    undo += secondsSince(start);
    start = Clock::now();
    canvas->RedoStroke();
    canvas->RedoStroke();
    refreshUntilDone(*canvas);
    redo += secondsSince(start);
  }
  state.counters["undo_ms"] = 1000 * undo / double(state.iterations());
  state.counters["redo_ms"] = 1000 * redo / double(state.iterations());
  canvas.reset();
}
BENCHMARK(BM_ImportedPhotoUndoRedo)->Iterations(bench::inFull(5))->Unit(benchmark::kMillisecond);

// The cut of the redo tail after 50 undone strokes.
void BM_RedoTailCut(benchmark::State& state) {
  CR_HBRUSH brush = roundBrush(10);
  for (auto _ : state) {
    state.PauseTiming();
    auto canvas = newCanvas("cut.skdb");
    for (int i = 0; i < 50; ++i) stroke(*canvas, brush, 20, nullptr);
    for (int i = 0; i < 50; ++i) canvas->UndoStroke();
    canvas->GetDatabase()->WaitQueuesEmpty();
    state.ResumeTiming();
    canvas->SetRecordMode(1);
    state.PauseTiming();
    canvas.reset();
    state.ResumeTiming();
  }
  CR_DestroyBrush(nullptr, brush);
}
BENCHMARK(BM_RedoTailCut)->Iterations(bench::inFull(3))->Unit(benchmark::kMillisecond);

// The event reads of one undo over a stroke of 100,000 logged points.
void BM_UndoEventReadsLongLog(benchmark::State& state) {
  const auto path = (setup().dir / "long.skdb").string();
  std::remove(path.c_str());
  { auto canvas = newCanvas("long.skdb"); }
  {
    CDatabase db(path);
    myeventinfo event;
    event.StrokeID = 1;
    event.Para1 = 1;
    event.EventIndex = 2;
    event.EventClass = kEventBeginOneStroke;
    db.AddEvent(event);
    event.EventClass = kEventStrokeTo;
    for (int i = 0; i < 100000; ++i) {
      event.EventIndex = 3 + i;
      db.AddEvent(event);
    }
    event.EventIndex = 100003;
    event.EventClass = kEventEndOneStroke;
    db.AddEvent(event);
  }
  CDatabase db(path);
  for (auto _ : state) {
    myeventinfo end, begin;
    db.GetLastEventInfo(end, 100004, true);
    db.GetLastEventInfo(begin, end.EventIndex, true);
    benchmark::DoNotOptimize(begin.EventIndex);
  }
}
BENCHMARK(BM_UndoEventReadsLongLog)->Unit(benchmark::kMillisecond);

// A worker reads a 1472² layer back through the canvas while the drawing thread paints another
// layer (argument 1), or paints alone (argument 0): read time and stroke p99.
void BM_ReadBackWhilePainting(benchmark::State& state) {
  constexpr int kRead = 1472;
  CR_HBRUSH brush = roundBrush(10);
  auto canvas = newCanvas("readback.skdb");
  const int photo = canvas->Layer_Add(1, 0);
  std::vector<std::uint8_t> pixels(std::size_t(kRead) * kRead * 4, 200);
  canvas->SetRecordMode(1);
  canvas->LayerPaint_ImportImageData(photo, pixels.data(), kRead, kRead, 0, 0);
  canvas->SetRecordMode(1);
  canvas->Layer_SetActive(1);
  refreshUntilDone(*canvas);
  const bool withReader = state.range(0) != 0;
  std::vector<double> perPoint;
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::atomic<double> readSeconds{0};
  std::thread reader;
  if (withReader) {
    reader = std::thread([&] {
      std::vector<std::uint8_t> buffer(std::size_t(kRead) * kRead * 4);
      while (!stop.load()) {
        const auto start = Clock::now();
        canvas->Layer_CopyToContinuousMemory(photo, LayerRect{0, 0, kRead, kRead}, buffer.data());
        readSeconds.store(readSeconds.load() + secondsSince(start));
        reads.fetch_add(1);
      }
    });
  }
  for (auto _ : state) stroke(*canvas, brush, 1000, &perPoint);
  stop = true;
  if (reader.joinable()) reader.join();
  std::sort(perPoint.begin(), perPoint.end());
  state.counters["p99_ms"] = 1000 * perPoint[perPoint.size() * 99 / 100];
  if (reads.load()) state.counters["read_ms"] = 1000 * readSeconds.load() / reads.load();
  canvas.reset();
  CR_DestroyBrush(nullptr, brush);
}
BENCHMARK(BM_ReadBackWhilePainting)->Arg(0)->Arg(1)->Iterations(bench::inFull(2))->Unit(benchmark::kMillisecond);

// Refresh of the active (top) layer, with three done layers below it (argument 3) or none.
void BM_RefreshStepDoneLayers(benchmark::State& state) {
  CR_HBRUSH brush = roundBrush(10);
  auto canvas = newCanvas("refresh.skdb");
  for (int i = 0; i < int(state.range(0)); ++i) {
    stroke(*canvas, brush, 300, nullptr);
    canvas->SetRecordMode(1);
    canvas->Layer_Add(i + 1, 0);
  }
  stroke(*canvas, brush, 1000, nullptr);
  refreshUntilDone(*canvas);
  for (auto _ : state) {
    canvas->RefreshLayers(true);
    refreshUntilDone(*canvas);
    glFinish();
  }
  canvas.reset();
  CR_DestroyBrush(nullptr, brush);
}
BENCHMARK(BM_RefreshStepDoneLayers)->Arg(0)->Arg(3)->Iterations(bench::inFull(10, 2))->Unit(benchmark::kMillisecond);

}  // namespace
