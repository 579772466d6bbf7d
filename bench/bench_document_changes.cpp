// What storing a change whole costs the user, through the focus engine on a real document (EGL
// surfaceless, no widgets), 1472 × 981 photo:
//
//   BM_Stroke50   press to release of a 50-point scribble, the release's wait for the document
//                 included; the cut the stroke starts runs outside the timing
//   BM_Import     importImage of another 1472 × 981 photo, its document side and decode
//
// Medians in milliseconds as counters. To compare two builds of the library, run both programs
// one after the other, interleaved:
//   for i in 1 2 3; do old/bench_document_changes; new/bench_document_changes; done

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BgrPicture.h"
#include "CutFixture.h"
#include "EngineBench.h"
#include "QuietResultView.h"
#include "ScribbleEngine.h"
#include "ShortForm.h"
#include "TempDir.h"
#include "docapi.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr int kW = 1472, kH = 981;

class Bench : public EngineBench {
 public:
  Bench() {
    engine->setShowImageView(&view);
    engine->setViewLayout(1200, 800, {72, 92, 564, 680});
    const test::CutFixture fixture = test::makeCutFixture(kW, kH);
    photos[0] = (dir / "photo.png").string();
    photos[1] = (dir / "other.png").string();
    test::writeBgrPicture(photos[0], fixture.image);
    cv::Mat flipped;
    cv::flip(fixture.image, flipped, 1);
    test::writeBgrPicture(photos[1], flipped);
    if (engine->importImage(photos[0]) != 0) std::fprintf(stderr, "import failed\n");
    engine->setBlurMode(1);
    engine->changeBrush("pen_1.bru");
    engine->changeColor(0x0000FF);
    pumpUntilIdle();
  }
  // The engine goes before the view and hooks it calls.
  ~Bench() { engine.reset(); }

  // A 50-point scribble across the middle of the photo, in window points.
  Clock::duration stroke(int row) {
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetBoundRect(doc, engine->photo().imageLayerID, &x, &y, &w, &h);
    auto at = [&](double px, double py) {
      return engine->convertCanvasViewToNSViewPoint({x + px + 0.5, y + py + 0.5});
    };
    const double py = 200 + (row % 20) * 25;
    const auto start = Clock::now();
    engine->mouseDown(at(100, py));
    for (int i = 1; i < 49; ++i) engine->mouseDragged(at(100 + i * 20, py + (i % 3) * 4));
    engine->mouseUp(at(1100, py));
    return Clock::now() - start;
  }

  QuietResultView view;
  std::string photos[2];
};

void BM_Stroke50(benchmark::State& state) {
  Bench bench;
  std::vector<double> times;
  int row = 0;
  for (auto _ : state) {
    const double t = ms(bench.stroke(row++));
    state.PauseTiming();
    times.push_back(t);
    bench.pumpUntilIdle();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_Stroke50)->Iterations(bench::inFull(40, 2))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Import(benchmark::State& state) {
  Bench bench;
  std::vector<double> times;
  int which = 1;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (bench.engine->importImage(bench.photos[which]) != 0) state.SkipWithError("import failed");
    const double t = ms(Clock::now() - start);
    state.PauseTiming();
    times.push_back(t);
    which = 1 - which;
    bench.pumpUntilIdle();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = median(times);
}
BENCHMARK(BM_Import)->Iterations(bench::inFull(12, 2))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
