// What storing a change whole costs the user, through the focus engine on a real document (EGL
// surfaceless, no widgets), 1472 × 981 photo:
//
//   BM_Stroke50   press to release of a 50-point scribble, the release's wait for the document
//                 included; the cut the stroke starts runs outside the timing
//   BM_Import     importImage of another 1472 × 981 photo, its document side and decode
//
// Medians in milliseconds as counters. The program builds against an older library too (it uses
// nothing the older one lacks), so that two builds can be run one after the other, interleaved:
//   for i in 1 2 3; do old/bench_document_changes; new/bench_document_changes; done

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CutFixture.h"
#include "EglWindow.h"
#include "ImageEncoder.h"
#include "QuietResultView.h"
#include "ScribbleEngine.h"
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

class BenchHost final : public ScribbleHost {
 public:
  ScribbleEngine* engine = nullptr;
  std::string folder;

  void postDisplayMattImage(SharedFocusImage cutOut, std::uint64_t number) override {
    engine->parkCutOut(std::move(cutOut), number);
    wakeMain();
  }
  void postRefreshTrimapMask(TrimapMask mask, std::uint64_t number) override {
    engine->parkTrimapMask(std::move(mask), number);
    wakeMain();
  }
  void wakeMain() override {
    {
      std::lock_guard lock(mutex);
      woken = true;
    }
    wake.notify_one();
  }
  std::string photoResizeFolder() override { return folder; }
  std::optional<float> radiusSliderValue() override { return std::nullopt; }
  void postZoomChanged() override {}
  void postInfoStatus(const std::string&) override {}
  void imageRectChanged(const FocusRect&) override {}
  void contourImageChanged() override {}
  void hideOutlines() override {}
  void scheduleAfter(double, std::function<void()>) override {}
  // No `override`: the older host interface has no such call.
  void workNotStored(const std::string&) {}

  std::mutex mutex;
  std::condition_variable wake;
  bool woken = false;
};

int quiet(int, int) { return 0; }

void writePng(const std::string& path, const cv::Mat& bgr) {
  imageio::Image image{bgr.cols, bgr.rows, std::vector<std::uint8_t>(std::size_t(bgr.cols) * bgr.rows * 4)};
  for (int y = 0; y < bgr.rows; ++y)
    for (int x = 0; x < bgr.cols; ++x) {
      const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
      std::uint8_t* q = &image.rgba[(std::size_t(y) * bgr.cols + x) * 4];
      q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
    }
  std::vector<std::uint8_t> png;
  imageio::encodeImage(image, "png", png);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
}

constexpr int kW = 1472, kH = 981;

class Bench {
 public:
  Bench() {
    Doc_BrushEngine_Init((std::string(TAMLIVO_RESOURCES_BUILD_DIR) + "/brush.dat").c_str());
    doc = Doc_CreateWithSize((dir / "doc.skdb").c_str(), quiet, -1024, -1024, 2048, 2048, 2048, 2048);
    host.folder = dir.path().string();
    engine = std::make_unique<ScribbleEngine>(&host);
    host.engine = engine.get();
    engine->setSKContext(doc);
    engine->setShowImageView(&view);
    engine->setViewLayout(1200, 800, {72, 92, 564, 680});
    const test::CutFixture fixture = test::makeCutFixture(kW, kH);
    photos[0] = (dir / "photo.png").string();
    photos[1] = (dir / "other.png").string();
    writePng(photos[0], fixture.image);
    cv::Mat flipped;
    cv::flip(fixture.image, flipped, 1);
    writePng(photos[1], flipped);
    if (engine->importImage(photos[0]) != 0) std::fprintf(stderr, "import failed\n");
    engine->setBlurMode(1);
    engine->changeBrush("pen_1.bru");
    engine->changeColor(0x0000FF);
    pumpUntilIdle();
  }
  ~Bench() {
    engine.reset();
    Doc_Destroy(doc);
    Doc_BrushEngine_Exit();
  }

  void pumpUntilIdle() {
    for (;;) {
      engine->drainHandOvers();
      if (engine->isEndThreadStatus()) return;
      std::unique_lock lock(host.mutex);
      host.wake.wait_for(lock, std::chrono::milliseconds(2), [&] { return host.woken; });
      host.woken = false;
    }
  }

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

  test::TempDir dir;
  test::EglWindow window{64, 64};
  CANVAS_HANDLE doc = nullptr;
  BenchHost host;
  QuietResultView view;
  std::unique_ptr<ScribbleEngine> engine;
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
BENCHMARK(BM_Stroke50)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_Import)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
