// Cut-out engine costs on the synthetic cut photo: colour bins and edge variance, one OneCut cut
// against three iterations of cv::grabCut on the same labels (IoU with the ellipse as counters),
// and the kd-tree's build and nearest-sample queries against brute force.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "CutFixture.h"
#include "OneCut.h"
#include "kdtree.h"

namespace {

const test::CutFixture& fixture(int width, int height) {
  static std::vector<std::pair<cv::Size, test::CutFixture>> cache;
  for (auto& [size, f] : cache)
    if (size == cv::Size(width, height)) return f;
  cache.emplace_back(cv::Size(width, height), test::makeCutFixture(width, height));
  return cache.back().second;
}

void BM_ColorBinsAndVariance(benchmark::State& state) {
  cv::setNumThreads(1);
  const test::CutFixture& f = fixture(int(state.range(0)), int(state.range(1)));
  cv::Mat bins;
  int binCount = 0;
  float variance = 0.f;
  for (auto _ : state) {
    computeColorBins(bins, f.image, 64, binCount);
    computeEdgeVariance(f.image, 1, variance);
    benchmark::DoNotOptimize(variance);
  }
}

void BM_OneCut(benchmark::State& state) {
  cv::setNumThreads(1);
  const test::CutFixture& f = fixture(int(state.range(0)), int(state.range(1)));
  cv::Mat bins;
  int binCount = 0;
  float variance = 0.f;
  computeColorBins(bins, f.image, 64, binCount);
  computeEdgeVariance(f.image, 1, variance);
  cv::Mat mask;
  for (auto _ : state) {
    mask = f.labels.clone();
    oneCut(f.image, mask, bins, binCount, variance, f.rect, 20.f, 1.f, 1);
  }
  state.counters["IoU"] = test::maskIoU(mask, f.truth);
}

void BM_GrabCut(benchmark::State& state) {
  cv::setNumThreads(1);
  const test::CutFixture& f = fixture(int(state.range(0)), int(state.range(1)));
  cv::Mat mask, bgd, fgd;
  for (auto _ : state) {
    mask = f.labels.clone();
    cv::grabCut(f.image, mask, f.rect, bgd, fgd, 3, cv::GC_INIT_WITH_MASK);
  }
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

BENCHMARK(BM_ColorBinsAndVariance)->Args({320, 240})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCut)->Args({320, 240})->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabCut)->Args({320, 240})->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCut)->Args({1472, 1104})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabCut)->Args({1472, 1104})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KDTreeBuild)->Args({5000, 320, 240})->Args({20000, 1472, 1104})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KDTreeQueryEveryPixel)->Args({5000, 320, 240})->Args({20000, 1472, 1104})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceEveryPixel)->Args({5000, 320, 240})->Iterations(1)->Unit(benchmark::kMillisecond);
