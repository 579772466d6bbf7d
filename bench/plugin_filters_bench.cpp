// The focus plug-in's foreground filters on the benchmark photo's 1472 × 1104 cut-out (a disc
// subject with an 8-pixel soft edge on transparent ground), on OpenCV's threads.
//
// Each benchmark runs ours and its peer in turn, round by round, and reports ours as its time
// with medians of both: OpenCV's plain unsharp mask of the same picture at the same sigma
// (GaussianBlur and addWeighted on the four premultiplied channels, no alpha handling), and for
// the largest radius also our own filter with an exact Gaussian in place of the three boxes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlurFixture.h"
#include "ForegroundKernels.h"
#include "PeerProgram.h"
#include "ShortForm.h"

namespace {

using Clock = std::chrono::steady_clock;
using fx::RgbaImage;

struct Cutout {
  test::BlurFixture fixture = test::makeBenchBlurFixture(1472, 1104);
  std::shared_ptr<const RgbaImage> image = RgbaImage::wrap(fixture.cutout.data(), fixture.width, fixture.height,
                                                           fixture.rgbaBytesPerRow(), nullptr);
  cv::Mat mat{fixture.height, fixture.width, CV_8UC4, fixture.cutout.data()};
};

const Cutout& cutout() {
  static const Cutout c;
  return c;
}

double timed(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void openCvUnsharp(double sigma, double amount) {
  cv::Mat blurred, out;
  cv::GaussianBlur(cutout().mat, blurred, cv::Size(), sigma, sigma);
  cv::addWeighted(cutout().mat, 1.0 + amount, blurred, -amount, 0.0, out);
  benchmark::DoNotOptimize(out.data);
}

double meanDifference(const RgbaImage& a, const RgbaImage& b) {
  const cv::Mat x(a.height(), a.width(), CV_8UC4, const_cast<std::uint8_t*>(a.pixels()), a.bytesPerRow());
  const cv::Mat y(b.height(), b.width(), CV_8UC4, const_cast<std::uint8_t*>(b.pixels()), b.bytesPerRow());
  const cv::Scalar mean = cv::mean(cv::abs(x - y) + cv::abs(y - x));
  return (mean[0] + mean[1] + mean[2] + mean[3]) / 4.0;
}

// ours(): our filter; peers: name and work, timed in the same rounds.
void rounds(benchmark::State& state, const std::function<std::shared_ptr<const RgbaImage>()>& ours,
            const std::vector<std::pair<std::string, std::function<void()>>>& peers) {
  std::vector<double> mine;
  std::vector<std::vector<double>> theirs(peers.size());
  for (auto _ : state) {
    mine.push_back(timed([&] { benchmark::DoNotOptimize(ours()); }));
    state.SetIterationTime(mine.back() / 1000.0);
    for (std::size_t i = 0; i < peers.size(); ++i) theirs[i].push_back(timed(peers[i].second));
  }
  const double m = bench::median(mine);
  state.counters["ours_ms"] = m;
  for (std::size_t i = 0; i < peers.size(); ++i) {
    const double t = bench::median(theirs[i]);
    state.counters[peers[i].first + "_ms"] = t;
    state.counters["x_" + peers[i].first] = m / t;
  }
  state.counters["load1"] = bench::loadAverage();
}

void BM_Sharpen(benchmark::State& state) {
  rounds(state, [] { return fx::sharpenLuminance(cutout().image, 2.0f); },
         {{"opencv", [] { openCvUnsharp(1.69, 0.4); }}});
}
BENCHMARK(BM_Sharpen)->Iterations(bench::inFull(20, 2))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UnsharpMask(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0)) / 10.0f;
  const float intensity = radius > 8.0f ? 2.0f : 0.5f;
  std::vector<std::pair<std::string, std::function<void()>>> peers = {
      {"opencv", [=] { openCvUnsharp(radius, intensity); }}};
  if (radius > 8.0f) {
    // Our filter with an exact Gaussian: the boxes' speed-up, and how far they move the result.
    peers.emplace_back("exact", [=] {
      benchmark::DoNotOptimize(fx::unsharpMask(cutout().image, radius, intensity, fx::GaussianMethod::Exact));
    });
    state.counters["mean_diff_to_exact"] =
        meanDifference(*fx::unsharpMask(cutout().image, radius, intensity, fx::GaussianMethod::Boxes),
                       *fx::unsharpMask(cutout().image, radius, intensity, fx::GaussianMethod::Exact));
  }
  rounds(state, [=] { return fx::unsharpMask(cutout().image, radius, intensity); }, peers);
}
// Radius 2.5 (the default) and 100 (the slider's end), in tenths.
BENCHMARK(BM_UnsharpMask)->Arg(25)->Iterations(bench::inFull(20, 2))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsharpMask)->Arg(1000)->Iterations(bench::inFull(3))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
