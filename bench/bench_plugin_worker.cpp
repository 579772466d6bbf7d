// The focus engine's worker on a real document and real matting objects (EGL surfaceless, no
// widgets): how long after a stroke's release the user sees results, against the matting calls
// alone on the same inputs (the peer, run alternately in the same process), how quickly a stop
// or a cancel ends each kind of job, and the costs of the region job and the full radius map.
//
//   BM_ReleaseToLevelMap    320 × 240: grabCutWithScribble → end of the next code 8, against
//                           cutWithScribbleMask + watershedSegment called directly
//   BM_ReleaseToCutOut      1472 × 981: grabCutWithScribble → the drain's first setImage, against
//                           cutWithScribbleMask; then the chain 5, 8, 9, 4, 6, 7 job by job
//   BM_StopLatency          1472 × 981: a stop (or a cancel) at random points of codes 4, 5, 6
//                           and 8, until the job has ended; p95, code 6 apart
//   BM_RegionJob            1472 × 981: code 8 alone, its level-layer read included
//   BM_FullRadiusMap        1472 × 981: getBlurRadius against a bare cv::resize of the map
//
// Medians (and p95) in milliseconds as counters. Run also under `taskset -c 0,1`.

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BgrPicture.h"
#include "BlurLevelMap.h"
#include "CutFixture.h"
#include "EngineBench.h"
#include "QuietResultView.h"
#include "ScribbleEngine.h"
#include "ShortForm.h"
#include "TempDir.h"
#include "docapi.h"
#include "sharedmatting.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}
double median(const std::vector<double>& v) { return percentile(v, 0.5); }

// Takes the cut-outs' times only; the GPU blur is measured on its own.
class BenchView final : public QuietResultView {
 public:
  void setImage(SharedFocusImage cutOut) override {
    if (cutOut) lastImage = Clock::now();
  }

  Clock::time_point lastImage{};
};

// Job starts and ends as the worker's hooks report them.
class Jobs {
 public:
  ScribbleEngine::JobHooks hooks() {
    return {[this](int code, std::uint64_t n) { note(m_started, code, n); },
            [this](int code, std::uint64_t n) { note(m_ended, code, n); }};
  }
  struct Event {
    int code;
    std::uint64_t number;
    Clock::time_point at;
  };
  std::vector<Event> started() {
    std::lock_guard lock(m_mutex);
    return m_started;
  }
  std::vector<Event> ended() {
    std::lock_guard lock(m_mutex);
    return m_ended;
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_started.clear();
    m_ended.clear();
  }
  // Waits (without draining) until a job of `code` has started; its start time.
  Clock::time_point waitStarted(int code) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return find(m_started, code) != nullptr; });
    return find(m_started, code)->at;
  }

 private:
  static const Event* find(const std::vector<Event>& v, int code) {
    for (const Event& e : v)
      if (e.code == code) return &e;
    return nullptr;
  }
  void note(std::vector<Event>& v, int code, std::uint64_t n) {
    {
      std::lock_guard lock(m_mutex);
      v.push_back({code, n, Clock::now()});
    }
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_started, m_ended;
};

// A document, an engine and a cut photo of the size given, with one foreground and one
// background scribble; the first chain has run.
class Bench : public EngineBench {
 public:
  Bench(int width, int height) : m_width(width), m_height(height) {
    engine->setShowImageView(&view);
    engine->setJobHooks(jobs.hooks());
    engine->setViewLayout(1200, 800, {72, 92, 564, 680});

    fixture = test::makeCutFixture(width, height);
    photo = (dir / "photo.png").string();
    test::writeBgrPicture(photo, fixture.image);
    if (engine->importImage(photo) != 0) std::fprintf(stderr, "import failed\n");
    engine->setBlurMode(1);
    engine->changeBrush("pen_1.bru");
    stroke(0x0000FF, fixture.foregroundScribble);
    stroke(0x6F3500, fixture.backgroundScribble);
    pumpUntilIdle();
  }
  // The engine goes before the view and hooks it calls.
  ~Bench() { engine.reset(); }

  template <typename Done>
  void pump(Done done) {
    host.pump(done);
  }
  bool endedSince(int code, std::uint64_t number) {
    for (const auto& e : jobs.ended())
      if (e.code == code && e.number >= number) return true;
    return false;
  }

  // A stroke through the engine across a scribble rectangle of the fixture.
  void stroke(std::uint32_t colour, const cv::Rect& r) {
    engine->changeColor(colour);
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetBoundRect(doc, engine->photo().imageLayerID, &x, &y, &w, &h);
    auto at = [&](double px, double py) { return engine->convertCanvasViewToNSViewPoint({x + px + 0.5, y + py + 0.5}); };
    const double cy = r.y + r.height / 2.0;
    engine->mouseDown(at(r.x, cy));
    for (int i = 1; i <= 8; ++i) engine->mouseDragged(at(r.x + r.width * i / 8.0, cy));
    engine->mouseUp(at(r.x + r.width, cy));
  }

  // The scribble cut's inputs exactly as the engine builds them: labels from the scribble layer.
  std::vector<std::uint8_t> labels() const {
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetBoundRect(doc, engine->photo().imageLayerID, &x, &y, &w, &h);
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 0), out(std::size_t(w) * h);
    Doc_Layer_CopyToContinuousMemory(doc, engine->photo().scribbleLayerID, x, y, w, h, rgba.data());
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        const std::uint8_t* p = &rgba[(std::size_t(h - 1 - row) * w + col) * 4];
        out[std::size_t(row) * w + col] = p[0] >= 240 ? 1 : p[3] != 0 ? 0 : 3;
      }
    return out;
  }
  cv::Mat levelMask() const {
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetBoundRect(doc, engine->photo().imageLayerID, &x, &y, &w, &h);
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, 0);
    Doc_Layer_CopyToContinuousMemory(doc, engine->photo().levelLayerID, x, y, w, h, rgba.data());
    return BlurLevelMap::levelMask(rgba.data(), w, h, {});
  }
  // A working-size matting object loaded like the engine's, for the peer.
  std::unique_ptr<SharedMatting> peerMatting() const {
    auto m = std::make_unique<SharedMatting>([](cv::Mat&) {}, [](int* p, int, int) { std::free(p); });
    m->loadImageLowResolution(photo);
    std::vector<std::uint8_t> pixels(std::size_t(m_width) * m_height * 4);
    int w = m_width, h = m_height;
    GetImageInfo(photo.c_str(), false, &w, &h, pixels.data(), 1);
    m->setImageData(pixels.data(), m_width, m_height, 4);
    return m;
  }

  BenchView view;
  Jobs jobs;
  test::CutFixture fixture;
  std::string photo;

 private:
  int m_width, m_height;
};

// One bench at a time: the max-flow stop flag is process-wide.
std::unique_ptr<Bench> g_bench;
Bench& bench(int width, int height) {
  static cv::Size current;
  if (!g_bench || current != cv::Size(width, height)) {
    g_bench.reset();
    g_bench = std::make_unique<Bench>(width, height);
    current = cv::Size(width, height);
  }
  return *g_bench;
}

void reportLoad(benchmark::State& state) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) > 0) state.counters["load1"] = load[0];
}

// ---- release → results --------------------------------------------------------------------------

void BM_ReleaseToLevelMap(benchmark::State& state) {
  Bench& b = bench(320, 240);
  const auto labels = b.labels();
  const cv::Mat mask = b.levelMask();
  auto peer = b.peerMatting();
  const FocusRect cut = b.engine->getGrabCutWithRect();
  std::vector<double> engine, direct;
  for (auto _ : state) {
    // The engine: the cut, its mask kept by the drain, then the working-size regions.
    const auto start = Clock::now();
    b.engine->grabCutWithScribble();
    const std::uint64_t number = b.engine->newestRequestNumber();
    b.pump([&] { return b.endedSince(kCutOutWatershedSmall, number); });
    engine.push_back(ms(Clock::now() - start));
    b.engine->cancelCutOutImageThread();
    b.pumpUntilIdle();

    // The peer: the same two matting calls on the same inputs.
    const auto peerStart = Clock::now();
    peer->cutWithScribbleMask(int(cut.x), int(cut.y), int(cut.width), int(cut.height), labels.data(), 320, 240, 2);
    cv::Mat markerInput = mask.clone();
    int count = 0;
    benchmark::DoNotOptimize(peer->watershedSegment(markerInput, count));
    direct.push_back(ms(Clock::now() - peerStart));
  }
  state.counters["engine_ms"] = median(engine);
  state.counters["peer_ms"] = median(direct);
  state.counters["over_peer_ms"] = median(engine) - median(direct);
  reportLoad(state);
}
BENCHMARK(BM_ReleaseToLevelMap)->Iterations(bench::inFull(25, 2))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReleaseToCutOut(benchmark::State& state) {
  Bench& b = bench(1472, 981);
  const auto labels = b.labels();
  auto peer = b.peerMatting();
  const FocusRect cut = b.engine->getGrabCutWithRect();
  std::vector<double> engine, direct;
  std::map<int, std::vector<double>> chain;
  for (auto _ : state) {
    const auto start = Clock::now();
    b.view.lastImage = {};
    b.jobs.clear();
    b.engine->grabCutWithScribble();
    b.pump([&] { return b.view.lastImage != Clock::time_point{}; });
    engine.push_back(ms(b.view.lastImage - start));
    // Let the chain run out, job by job.
    b.pumpUntilIdle();
    const auto started = b.jobs.started(), ended = b.jobs.ended();
    for (std::size_t i = 0; i < std::min(started.size(), ended.size()); ++i)
      chain[started[i].code].push_back(ms(ended[i].at - started[i].at));

    const auto peerStart = Clock::now();
    peer->cutWithScribbleMask(int(cut.x), int(cut.y), int(cut.width), int(cut.height), labels.data(), 1472, 981, 2);
    direct.push_back(ms(Clock::now() - peerStart));
  }
  state.counters["engine_ms"] = median(engine);
  state.counters["peer_ms"] = median(direct);
  state.counters["ratio"] = median(engine) / median(direct);
  for (const auto& [code, times] : chain) state.counters["job" + std::to_string(code) + "_ms"] = median(times);
  reportLoad(state);
}
BENCHMARK(BM_ReleaseToCutOut)->Iterations(bench::inFull(7))->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- stops and cancels ----------------------------------------------------------------------------

// Starts `code` as the first job of a fresh request.
void request(ScribbleEngine& engine, int code) {
  switch (code) {
    case kCutOutMattingWithMask: engine.sharedMattingWithGrabCutMask(); break;
    case kCutOutOneCutScribble: engine.grabCutWithScribble(); break;
    case kCutOutWatershed: engine.watershedSegmentation(false); break;
    case kCutOutWatershedSmall: engine.watershedSegmentation(true); break;
  }
}

void BM_StopLatency(benchmark::State& state) {
  const bool cancel = state.range(0) == 1;
  state.SetLabel(cancel ? "cancel" : "stop");
  Bench& b = bench(1472, 981);
  const int codes[] = {kCutOutMattingWithMask, kCutOutOneCutScribble, kCutOutWatershed, kCutOutWatershedSmall};
  // Each job's length, to stop it at a random point inside.
  std::map<int, double> length;
  for (int code : codes) {
    b.jobs.clear();
    request(*b.engine, code);
    b.pump([&] { return !b.jobs.ended().empty(); });
    length[code] = ms(b.jobs.ended()[0].at - b.jobs.started()[0].at);
    b.engine->cancelCutOutImageThread();
    b.pumpUntilIdle();
  }
  std::mt19937 rng(17);
  std::vector<double> latency, watershed;
  for (auto _ : state) {
    for (int trial = 0; trial < bench::inFull(50, 1); ++trial)
      for (int code : codes) {
        b.jobs.clear();
        request(*b.engine, code);
        const auto jobStart = b.jobs.waitStarted(code);
        std::this_thread::sleep_until(
            jobStart + std::chrono::microseconds(std::int64_t(std::uniform_real_distribution<double>(0, length[code])(rng) * 1000)));
        const auto stop = Clock::now();
        if (cancel) {
          b.engine->cancelCutOutImageThread();
        } else {
          b.engine->stopCutOutImageThread();
          b.pump([&] { return !b.jobs.ended().empty(); });
        }
        const double ended = cancel ? ms(Clock::now() - stop) : ms(b.jobs.ended()[0].at - stop);
        (code == kCutOutWatershed ? watershed : latency).push_back(std::max(0.0, ended));
        b.pumpUntilIdle();
      }
  }
  state.counters["p95_ms"] = percentile(latency, 0.95);
  state.counters["median_ms"] = median(latency);
  state.counters["code6_p95_ms"] = percentile(watershed, 0.95);
  for (int code : codes) state.counters["job" + std::to_string(code) + "_ms"] = length[code];
  reportLoad(state);
}
BENCHMARK(BM_StopLatency)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- single jobs and maps ---------------------------------------------------------------------------

void BM_RegionJob(benchmark::State& state) {
  Bench& b = bench(1472, 981);
  b.engine->setBlurMode(0);  // code 8's follow-up, code 9, then has nothing to queue
  b.engine->setShowImageView(nullptr);
  std::vector<double> job;
  for (auto _ : state) {
    b.jobs.clear();
    b.engine->watershedSegmentation(true);
    b.pumpUntilIdle();
    const auto started = b.jobs.started(), ended = b.jobs.ended();
    job.push_back(ms(ended[0].at - started[0].at));
  }
  b.engine->setShowImageView(&b.view);
  b.engine->setBlurMode(1);
  state.counters["job8_ms"] = median(job);
  reportLoad(state);
}
BENCHMARK(BM_RegionJob)->Iterations(bench::inFull(20, 2))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullRadiusMap(benchmark::State& state) {
  Bench& b = bench(1472, 981);
  b.engine->watershedSegmentation(true);
  b.pumpUntilIdle();
  const cv::Mat levels = b.engine->blurLevelMap().levels();
  std::vector<std::uint8_t> map(std::size_t(1472) * 981);
  cv::Mat bare;
  std::vector<double> engine, resize;
  for (auto _ : state) {
    auto start = Clock::now();
    b.engine->getBlurRadius(2, map.data());
    engine.push_back(ms(Clock::now() - start));
    start = Clock::now();
    cv::resize(levels, bare, cv::Size(1472, 981), 0, 0, cv::INTER_LINEAR);
    resize.push_back(ms(Clock::now() - start));
  }
  state.counters["engine_ms"] = median(engine);
  state.counters["resize_ms"] = median(resize);
  state.counters["ratio"] = median(engine) / median(resize);
  reportLoad(state);
}
BENCHMARK(BM_FullRadiusMap)->Iterations(bench::inFull(200, 2))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // The engine and its document go before the document library's own statics, which an exit
  // would end first.
  g_bench.reset();
  benchmark::Shutdown();
  return 0;
}
