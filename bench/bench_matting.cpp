// Matting object costs: shared-sampling matting on the soft disc, the scribble cut end to end
// (OneCut against GrabCut on the same inputs), the latency of a stop from another thread, and the
// watershed regions against cv::watershed alone.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "CutFixture.h"
#include "MattingFixture.h"
#include "ShortForm.h"
#include "sharedmatting.h"

namespace {

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

void BM_RunMatting(benchmark::State& state) {
  // Limits OpenCV's own parallel loops to one thread, so the timings count single-threaded work
  // only.
  cv::setNumThreads(1);
  const int width = int(state.range(0)), height = int(state.range(1));
  const test::SoftDisc disc = test::makeSoftDisc(width, height);
  const std::vector<std::uint8_t> host = test::hostPixels(disc.image);
  SharedMatting m;
  // The image is loaded once, outside the loop, so each timed iteration covers only the matting
  // run.
  m.loadImageFromMemory(host.data(), width, height, 4);
  m.setImageData(host.data(), width, height, 4);
  for (auto _ : state) {
    // The trimap is reloaded before every run with timing paused, so each timed run starts from
    // the same input, whatever the previous run left in the object.
    state.PauseTiming();
    m.loadTrimapFromMemory(disc.trimap.data, width, height, 1);
    state.ResumeTiming();
    m.runMatting();
  }
  // This is the process's peak since start, not this benchmark's alone: `ru_maxrss` is in
  // kilobytes on Linux, so dividing by 1024 gives megabytes.
  state.counters["peak_MB"] = peakResidentMegabytes();
}

void BM_ScribbleCutEndToEnd(benchmark::State& state) {
  cv::setNumThreads(1);
  const int width = int(state.range(0)), height = int(state.range(1)), type = int(state.range(2));
  const test::CutFixture f = test::makeCutFixture(width, height);
  const std::vector<std::uint8_t> host = test::hostPixels(f.image);
  const cv::Mat labels = test::scribbleLabels(f);
  cv::Mat cutout;
  // The first callback keeps a deep copy of the matrix it is handed, for the IoU check after the
  // loop; the second releases the pixel buffer it receives with `std::free`.
  SharedMatting m([&](cv::Mat& image) { cutout = image.clone(); }, [](int* pixels, int, int) { std::free(pixels); });
  for (auto _ : state) {
    // Loading sits inside the timed loop, so the figure is end to end, from raw pixels to the cut.
    // The third argument comes from `state.range(2)`, registered as 2 and 1.
    m.loadImageLowResolutionFromMemory(host.data(), width, height, 4);
    m.setImageData(host.data(), width, height, 4);
    m.cutWithScribbleMask(f.rect.x, f.rect.y, f.rect.width, f.rect.height, labels.data, width, height, type);
  }
  cv::Mat alpha;
  // Channel 3 is alpha. Only the last iteration's cut-out is scored.
  cv::extractChannel(cutout, alpha, 3);
  // The alpha is thresholded at 128 into a mask before it is compared with the fixture's truth.
  state.counters["IoU"] = test::maskIoU(alpha >= 128, f.truth);
}

void BM_StopLatency(benchmark::State& state) {
  cv::setNumThreads(1);
  const int width = 1472, height = 1104;
  const test::SoftDisc disc = test::makeSoftDisc(width, height);
  const std::vector<std::uint8_t> host = test::hostPixels(disc.image);
  SharedMatting m;
  m.loadImageFromMemory(host.data(), width, height, 4);
  m.setImageData(host.data(), width, height, 4);
  // The fixed seed makes the sequence of stop delays repeat from run to run.
  std::mt19937 rng(3);
  std::vector<double> latencies;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous iteration left the stop flag raised, so it is cleared before the next run.
    m.setStop(false);
    m.loadTrimapFromMemory(disc.trimap.data, width, height, 1);
    // The delay is uniform over 0 to 400 000 µs, so stops land at varied points of the run.
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 400000)(rng));
    std::atomic<std::int64_t> stoppedAt{0};
    state.ResumeTiming();
    std::thread stopper([&] {
      std::this_thread::sleep_for(delay);
      // The time is stored before the flag is raised, so the latency spans from just before the
      // stop until `runMatting` returns.
      stoppedAt = std::chrono::steady_clock::now().time_since_epoch().count();
      m.setStop(true);
    });
    m.runMatting();
    const auto returnedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    stopper.join();
    // If matting finished before the stopper fired, `returnedAt` is smaller and the sample is
    // dropped. Dividing by 1e6 gives milliseconds where `steady_clock` counts nanoseconds, as in
    // libstdc++ and libc++.
    if (returnedAt >= stoppedAt) latencies.push_back(double(returnedAt - stoppedAt) / 1e6);
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    // This takes the sorted element at index size/2: with 5 samples that is index 2, and with 4 it
    // is index 2, the upper of the two middle values.
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["max_ms"] = latencies.back();
  }
}

// Builds a label mask of two filled discs of radius min(width, height)/10 at a quarter and three
// quarters of the width. For 320 × 240 this gives r = 24 and centres (80, 120) and (240, 120).
cv::Mat twoDiscs(cv::Size size) {
  cv::Mat labels(size, CV_8UC1, cv::Scalar(0));
  const int r = std::min(size.width, size.height) / 10;
  cv::circle(labels, {size.width / 4, size.height / 2}, r, cv::Scalar(255), cv::FILLED);
  cv::circle(labels, {3 * size.width / 4, size.height / 2}, r, cv::Scalar(255), cv::FILLED);
  return labels;
}

void BM_WatershedSegment(benchmark::State& state) {
  cv::setNumThreads(1);
  const int width = int(state.range(0)), height = int(state.range(1));
  const test::CutFixture f = test::makeCutFixture(width, height);
  const std::vector<std::uint8_t> host = test::hostPixels(f.image);
  SharedMatting m;
  m.loadImageFromMemory(host.data(), width, height, 4);
  const cv::Mat labels = twoDiscs(f.image.size());
  for (auto _ : state) {
    // `watershedSegment` takes the matrix by non-const reference, so a fresh copy keeps every
    // iteration's input identical. The counter is reset for the same reason.
    cv::Mat work = labels.clone();
    int counter = 0;
    benchmark::DoNotOptimize(m.watershedSegment(work, counter));
  }
}

void BM_CvWatershed(benchmark::State& state) {
  cv::setNumThreads(1);
  const test::CutFixture f = test::makeCutFixture(int(state.range(0)), int(state.range(1)));
  // `cv::watershed` takes 32-bit signed markers. Both discs get the same label 1, and 0 marks the
  // pixels still to be assigned.
  cv::Mat markers(f.image.size(), CV_32SC1, cv::Scalar(0));
  markers.setTo(1, twoDiscs(f.image.size()));
  for (auto _ : state) {
    // `cv::watershed` writes its result into the markers, hence the copy each iteration.
    cv::Mat work = markers.clone();
    cv::watershed(f.image, work);
  }
}

}  // namespace

BENCHMARK(BM_RunMatting)->Args({320, 240})->Unit(benchmark::kMillisecond);
// The large size runs a limited number of iterations through `bench::inFull`.
BENCHMARK(BM_RunMatting)->Args({1472, 1104})->Iterations(bench::inFull(3))->Unit(benchmark::kMillisecond);
// `ArgsProduct` yields (320, 240, 2) and (320, 240, 1), one run per cut type.
BENCHMARK(BM_ScribbleCutEndToEnd)->ArgsProduct({{320}, {240}, {2, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScribbleCutEndToEnd)->ArgsProduct({{1472}, {1104}, {2, 1}})->Iterations(bench::inFull(3))->Unit(benchmark::kMillisecond);
// There are no arguments; the size is fixed inside the benchmark.
BENCHMARK(BM_StopLatency)->Iterations(bench::inFull(20, 2))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatershedSegment)->Args({320, 240})->Args({1472, 1104})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CvWatershed)->Args({320, 240})->Args({1472, 1104})->Unit(benchmark::kMillisecond);
