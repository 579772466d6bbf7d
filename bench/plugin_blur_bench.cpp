// The focus plug-in's background blur at the full working size, 1472 × 1104, on llvmpipe in the
// GPU filter layer's own EGL context: a photo with a bright band over its top quarter, radius
// byte 12 around a centred disc subject with an 8-pixel soft edge.
//
// Peers, run in the same rounds as our pass on the same photo and map: GEGL's variable blur
// through the gegl program (radius 6, the mask byte / 12, GEGL_THREADS = the usable cores) and
// ImageMagick's variable blur (convert-im6.q16 -compose blur, sigma 6): a disc of radius r spreads
// like a Gaussian of sigma r / 2. Each peer is timed net of the same command only loading and
// saving. Figures are medians over the rounds, with the load average.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BlurFixture.h"
#include "PeerProgram.h"
#include "ShortForm.h"
#include "TempDir.h"
#include "VariableBlurPass.h"
#include "VariableBlurReference.h"

namespace {

using Clock = std::chrono::steady_clock;
using fx::VariableBlurPass;
using test::BlurFixture;

const int kWidth = bench::inFull(1472, 368), kHeight = bench::inFull(1104, 276);
// The byte the radius map holds around the subject, and the peers' sigma for it.
constexpr int kRadiusByte = 12;
constexpr const char* kSigma = "6";

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::optional<gpufilter::Image> smooth(VariableBlurPass& pass, const BlurFixture& f, const std::atomic<bool>& stop) {
  return pass.smooth({f.background.data(), f.rgbaBytesPerRow()}, f.radius.data(), {f.cutout.data(), f.rgbaBytesPerRow()},
                     f.width, f.height, stop);
}

// The preview the worker blurs at metrics 2: photo and cut-out averaged down to half size, the
// radius map in preview pixels.
BlurFixture previewOf(const BlurFixture& full) {
  BlurFixture p;
  p.width = full.width / 2, p.height = full.height / 2;
  const auto half = [&](const std::vector<std::uint8_t>& bytes, int type, int interpolation) {
    const cv::Mat in(full.height, full.width, type, const_cast<std::uint8_t*>(bytes.data()));
    cv::Mat out;
    cv::resize(in, out, cv::Size(p.width, p.height), 0, 0, interpolation);
    return std::vector<std::uint8_t>(out.data, out.data + out.total() * out.elemSize());
  };
  p.background = half(full.background, CV_8UC4, cv::INTER_AREA);
  p.cutout = half(full.cutout, CV_8UC4, cv::INTER_AREA);
  p.radius = half(full.radius, CV_8UC1, cv::INTER_NEAREST);
  for (std::uint8_t& b : p.radius) b = static_cast<std::uint8_t>(b / 2);
  return p;
}

struct Scene {
  BlurFixture full = test::makeBenchBlurFixture(kWidth, kHeight);
  BlurFixture preview = previewOf(full);
  std::shared_ptr<gpufilter::Context> context = gpufilter::Context::create();
  VariableBlurPass pass{context};
  test::TempDir dir;  // mode 0700, removed at the end
  std::string photo = (dir / "photo.png").string();
  std::string map = (dir / "map.png").string();
  std::string out = (dir / "out.png").string();
  bool written = false;

  Scene() {
    pass.warmUp();
    // The peers read straight 8-bit colour; the photo is opaque, so its premultiplied bytes are.
    const cv::Mat rgba(kHeight, kWidth, CV_8UC4, full.background.data());
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    cv::Mat mask(kHeight, kWidth, CV_8UC1);
    for (std::size_t i = 0; i < full.radius.size(); ++i)
      mask.data[i] = static_cast<std::uint8_t>(std::min(255, full.radius[i] * 255 / kRadiusByte));
    written = cv::imwrite(photo, bgr) && cv::imwrite(map, mask);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

bool ready(benchmark::State& state) {
  if (!scene().context) {
    state.SkipWithError("no GPU filter context");
    return false;
  }
  return true;
}

void reportMachine(benchmark::State& state) {
  state.counters["cores"] = bench::usableCores();
  state.counters["load1"] = bench::loadAverage();
}

// A peer's blur and its load-and-save-only run of the same command.
struct Peer {
  std::vector<std::string> blur, loadSave, environment;
  std::vector<double> net;
  void round() {
    const double b = bench::runTimed(blur, environment), l = bench::runTimed(loadSave, environment);
    if (b >= 0 && l >= 0) net.push_back(b - l);
  }
};

// First: a process's first pass, context creation, compile and the driver's first draw included;
// then a second pass of that context, warm.
void BM_ColdPass(benchmark::State& state) {
  const std::atomic<bool> never{false};
  const BlurFixture f = test::makeBenchBlurFixture(kWidth, kHeight);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    VariableBlurPass pass(gpufilter::Context::create());
    const bool ok = smooth(pass, f, never).has_value();
    state.SetIterationTime(seconds(start));
    const Clock::time_point again = Clock::now();
    smooth(pass, f, never);
    state.counters["warm_s"] = seconds(again);
    if (!ok) state.SkipWithError("the pass failed");
  }
  reportMachine(state);
}
BENCHMARK(BM_ColdPass)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The full pass as the plug-in runs it (uploads, banded render, read-back), interleaved with the
// peers; the reported time is ours.
void BM_FullPassVsPeers(benchmark::State& state) {
  if (!ready(state)) return;
  Scene& s = scene();
  if (!s.written) return state.SkipWithError("the peers' input files could not be written");
  const std::atomic<bool> never{false};
  const std::string cores = std::to_string(bench::usableCores());
  std::vector<Peer> peers;
  if (const std::string gegl = bench::findPeer("gegl"); !gegl.empty())
    peers.push_back({{gegl, s.photo, "--", "gegl:variable-blur", std::string("radius=") + kSigma, "aux=[",
                      "gegl:load", "path=" + s.map, "]", "gegl:png-save", "path=" + s.out, "bitdepth=8"},
                     {gegl, s.photo, "--", "gegl:png-save", "path=" + s.out, "bitdepth=8"},
                     {"GEGL_THREADS=" + cores},
                     {}});
  else
    peers.emplace_back();
  if (const std::string convert = bench::findPeer("convert-im6.q16"); !convert.empty())
    peers.push_back({{convert, s.photo, s.map, "-compose", "blur", "-define", std::string("compose:args=") + kSigma,
                      "-composite", s.out},
                     {convert, s.photo, s.map, "-delete", "1", s.out},
                     {},
                     {}});
  else
    peers.emplace_back();

  std::vector<double> ours;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!smooth(s.pass, s.full, never)) return state.SkipWithError("the pass failed");
    ours.push_back(seconds(start));
    state.SetIterationTime(ours.back());
    for (Peer& peer : peers)
      if (!peer.blur.empty()) peer.round();
  }
  const double pass = bench::median(ours);
  state.counters["pass_s"] = pass;
  const char* names[] = {"gegl", "im"};
  for (std::size_t i = 0; i < peers.size(); ++i) {
    if (peers[i].net.empty()) continue;
    const double net = bench::median(peers[i].net);
    state.counters[std::string(names[i]) + "_net_s"] = net;
    state.counters[std::string("x_") + names[i]] = pass / net;
  }
  reportMachine(state);
}
BENCHMARK(BM_FullPassVsPeers)->Iterations(bench::inFull(3))->UseManualTime()->Unit(benchmark::kMillisecond);

// The preview pass at metrics 2: 736 × 552, where the capped disc holds more samples a side.
void BM_PreviewPass(benchmark::State& state) {
  if (!ready(state)) return;
  const std::atomic<bool> never{false};
  for (auto _ : state)
    if (!smooth(scene().pass, scene().preview, never)) return state.SkipWithError("the pass failed");
  reportMachine(state);
}
BENCHMARK(BM_PreviewPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::inFull(2.0, 1e-3));

// The CPU reference of the full pass, on one thread.
void BM_CpuReferenceOneThread(benchmark::State& state) {
  const BlurFixture& f = scene().full;
  const fx::VariableBlurReference reference({f.background.data(), f.rgbaBytesPerRow(), f.radius.data(), f.cutout.data(),
                                             f.rgbaBytesPerRow(), f.width, f.height});
  for (auto _ : state) benchmark::DoNotOptimize(reference.render(false));
  reportMachine(state);
}
BENCHMARK(BM_CpuReferenceOneThread)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stop raised at a random moment of a full pass, until the pass returns: its percentiles. A
// pass that finished before the stop is not counted.
void BM_StopLatency(benchmark::State& state) {
  if (!ready(state)) return;
  Scene& s = scene();
  const std::atomic<bool> never{false};
  const Clock::time_point start = Clock::now();
  smooth(s.pass, s.full, never);
  const double passTime = seconds(start);
  std::mt19937 rng(3);
  std::vector<double> latencies;
  for (auto _ : state) {
    for (int i = 0; i < bench::inFull(30, 3); ++i) {
      std::atomic<bool> stop{false};
      Clock::time_point raisedAt;
      const auto delay = std::chrono::duration<double>(std::uniform_real_distribution<double>(0.0, passTime)(rng));
      std::thread stopper([&] {
        std::this_thread::sleep_for(delay);
        raisedAt = Clock::now();
        stop = true;
      });
      const bool finished = smooth(s.pass, s.full, stop).has_value();
      const Clock::time_point returnedAt = Clock::now();
      stopper.join();
      if (!finished) latencies.push_back(std::chrono::duration<double, std::milli>(returnedAt - raisedAt).count());
    }
  }
  state.counters["stops"] = static_cast<double>(latencies.size());
  state.counters["p50_ms"] = bench::percentile(latencies, 0.5);
  state.counters["p95_ms"] = bench::percentile(latencies, 0.95);
  state.counters["max_ms"] = bench::percentile(latencies, 1.0);
  reportMachine(state);
}
BENCHMARK(BM_StopLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
