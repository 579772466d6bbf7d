// Cut-out engine costs. OneCut against three iterations of cv::grabCut (mask initialisation) on
// the same labels of the strand photo, one OpenCV thread, at the working size, 640 × 480 and the
// largest photo size; each reports the peak resident memory of its own runs. The same graph cut
// by the reference max-flow kept with the tests (at the two smaller sizes: it needs minutes at
// the largest), and the latency of a stop raised during the max-flow of the largest, for both.
// Then the colour bins and edge variance OneCut needs once per photo, and the kd-tree's build
// and nearest-sample queries against brute force.
//
// The cut pairs are meant to run interleaved, as medians of repetitions, also on two cores under
// taskset -c 0,1: bench_cutout --benchmark_filter='Cut' --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CutFixture.h"
#include "PeakResident.h"
#include "OneCut.h"
#include "ShortForm.h"
#include "StrandFixture.h"
#include "kdtree.h"
#include "reference/ReferenceCut.h"

namespace {

const test::CutFixture& strandPhoto(int width, int height) {
  static std::vector<std::pair<cv::Size, test::CutFixture>> cache;
  for (auto& [size, f] : cache)
    if (size == cv::Size(width, height)) return f;
  cache.emplace_back(cv::Size(width, height), test::makeStrandFixture(width, height));
  return cache.back().second;
}

struct Prepared {
  cv::Mat bins;
  int binCount = 0;
  float variance = 0.f;
};

Prepared prepare(const cv::Mat& image) {
  Prepared p;
  computeColorBins(p.bins, image, kOneCutBinsPerChannel, p.binCount);
  computeEdgeVariance(image, kOneCutRadius, p.variance);
  return p;
}

void BM_ColorBinsAndVariance(benchmark::State& state) {
  cv::setNumThreads(1);
  const test::CutFixture& f = strandPhoto(int(state.range(0)), int(state.range(1)));
  cv::Mat bins;
  int binCount = 0;
  float variance = 0.f;
  for (auto _ : state) {
    computeColorBins(bins, f.image, kOneCutBinsPerChannel, binCount);
    computeEdgeVariance(f.image, kOneCutRadius, variance);
    benchmark::DoNotOptimize(variance);
  }
  state.counters["bins"] = binCount;
}

void BM_OneCut(benchmark::State& state) {
  cv::setNumThreads(1);
  const test::CutFixture& f = strandPhoto(int(state.range(0)), int(state.range(1)));
  const Prepared p = prepare(f.image);
  cv::Mat mask;
  const PeakResident peak;
  for (auto _ : state) {
    mask = f.labels.clone();
    oneCut(f.image, mask, p.bins, p.binCount, p.variance, f.rect, kOneCutSmoothWeight, kOneCutBinWeight,
           kOneCutRadius);
  }
  peak.report(state);
  state.counters["IoU"] = test::maskIoU(mask, f.truth);
}

void BM_ReferenceOneCut(benchmark::State& state) {
  cv::setNumThreads(1);
  const test::CutFixture& f = strandPhoto(int(state.range(0)), int(state.range(1)));
  const Prepared p = prepare(f.image);
  cv::Mat mask;
  const PeakResident peak;
  for (auto _ : state) mask = referenceOneCut(f.image, f.labels, f.rect, p.bins, p.binCount, p.variance);
  peak.report(state);
  state.counters["IoU"] = test::maskIoU(mask, f.truth);
}

// The library's graph of the largest strand photo, built as oneCut builds it.
std::unique_ptr<GraphType> libraryCutGraph(const test::CutFixture& f, const Prepared& p) {
  const int pixels = f.image.rows * f.image.cols;
  auto graph = std::make_unique<GraphType>(pixels + p.binCount, 12 * pixels);
  graph->add_node(pixels + p.binCount);
  addSmoothnessAndBinEdges(graph.get(), f.image, f.labels, p.bins, f.rect, p.binCount, p.variance,
                           kOneCutSmoothWeight, kOneCutBinWeight, kOneCutRadius);
  addTerminalWeights(graph.get(), f.image, f.labels);
  return graph;
}

// From the raise of the stop flag, at a random moment of the first second of the max-flow, to
// the return of maxflow: one pass of its main loop at most. Graph 0 is the library's, 1 the
// reference's; runs that end before the stop count only in "finished".
void BM_MaxflowStopLatency(benchmark::State& state) {
  const test::CutFixture& f = strandPhoto(bench::inFull(1472, 160), bench::inFull(1104, 120));
  const Prepared p = prepare(f.image);
  std::mt19937 rng(5);
  std::vector<double> latencies;
  int finished = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<GraphType> library;
    std::unique_ptr<ReferenceGraphType> reference;
    if (state.range(0) == 0)
      library = libraryCutGraph(f, p);
    else
      reference = buildReferenceCutGraph(f.image, f.labels, f.rect, p.bins, p.binCount, p.variance);
    g_bStopFlagMaxflow.store(0);
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1000000)(rng));
    std::atomic<std::int64_t> raisedAt{0};
    state.ResumeTiming();
    std::thread stopper([&] {
      std::this_thread::sleep_for(delay);
      raisedAt = std::chrono::steady_clock::now().time_since_epoch().count();
      g_bStopFlagMaxflow.store(1);
    });
    if (library)
      library->maxflow();
    else
      reference->maxflow();
    const std::int64_t returnedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    stopper.join();
    if (returnedAt >= raisedAt)
      latencies.push_back(double(returnedAt - raisedAt) / 1e6);
    else
      ++finished;
  }
  g_bStopFlagMaxflow.store(0);
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["max_ms"] = latencies.back();
  }
  state.counters["finished"] = finished;
}

void BM_GrabCut(benchmark::State& state) {
  cv::setNumThreads(1);
  const test::CutFixture& f = strandPhoto(int(state.range(0)), int(state.range(1)));
  cv::Mat mask, bgd, fgd;
  const PeakResident peak;
  for (auto _ : state) {
    mask = f.labels.clone();
    cv::grabCut(f.image, mask, f.rect, bgd, fgd, 3, cv::GC_INIT_WITH_MASK);
  }
  peak.report(state);
  state.counters["IoU"] = test::maskIoU((mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD), f.truth);
}

KDTree2::ExamplarSet randomSamples(int count, int width, int height) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1);
  std::set<std::pair<int, int>> unique;
  while (int(unique.size()) < count) unique.insert({x(rng), y(rng)});
  std::vector<std::pair<int, int>> points(unique.begin(), unique.end());
  std::shuffle(points.begin(), points.end(), rng);
  std::vector<int> values;
  for (auto [px, py] : points) {
    values.push_back(px);
    values.push_back(py);
  }
  KDTree2::ExamplarSet set;
  set.create(count, 2);
  set.readData(values.data(), int(values.size()));
  return set;
}

void BM_KDTreeBuild(benchmark::State& state) {
  const KDTree2::ExamplarSet set = randomSamples(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  for (auto _ : state) {
    KDTree2::KDTree tree;
    tree.create(set);
    benchmark::DoNotOptimize(tree.getRoot());
  }
}

void BM_KDTreeQueryEveryPixel(benchmark::State& state) {
  const int width = int(state.range(1)), height = int(state.range(2));
  KDTree2::KDTree tree;
  tree.create(randomSamples(int(state.range(0)), width, height));
  KDTree2::_Examplar query(2);
  for (auto _ : state) {
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        query.dataAt(0) = x;
        query.dataAt(1) = y;
        sum += tree.findNearest(query).second;
      }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_BruteForceEveryPixel(benchmark::State& state) {
  const int width = int(state.range(1)), height = int(state.range(2));
  const KDTree2::ExamplarSet set = randomSamples(int(state.range(0)), width, height);
  std::vector<std::pair<double, double>> points;
  for (int s = 0; s < set.getSize(); ++s) points.push_back({set.examplarAt(s).dataAt(0), set.examplarAt(s).dataAt(1)});
  for (auto _ : state) {
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double best = std::numeric_limits<double>::infinity();
        for (auto [px, py] : points) best = std::min(best, (px - x) * (px - x) + (py - y) * (py - y));
        sum += best;
      }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(BM_OneCut)->Args({320, 240})->Args({bench::inFull(640, 160), bench::inFull(480, 120)})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabCut)->Args({320, 240})->Args({bench::inFull(640, 160), bench::inFull(480, 120)})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCut)->Args({bench::inFull(1472, 160), bench::inFull(1104, 120)})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabCut)->Args({bench::inFull(1472, 160), bench::inFull(1104, 120)})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceOneCut)->Args({320, 240})->Args({bench::inFull(640, 160), bench::inFull(480, 120)})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxflowStopLatency)->ArgName("reference")->Arg(0)->Arg(1)->Iterations(bench::inFull(10))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorBinsAndVariance)->Args({320, 240})->Args({bench::inFull(1472, 160), bench::inFull(1104, 120)})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KDTreeBuild)->Args({5000, 320, 240})->Args({bench::inFull(20000, 2000), bench::inFull(1472, 160), bench::inFull(1104, 120)})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KDTreeQueryEveryPixel)->Args({5000, 320, 240})->Args({bench::inFull(20000, 2000), bench::inFull(1472, 160), bench::inFull(1104, 120)})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceEveryPixel)->Args({5000, 320, 240})->Iterations(1)->Unit(benchmark::kMillisecond);
