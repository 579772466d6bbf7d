// Opening a document on llvmpipe in an EGL surfaceless context when its background names a file
// the canvas must not read whole or decode: a sparse 1.5 GiB file that is no picture, and a
// 12000 × 12000 PNG of a few hundred KB. The peer is the same document naming no background.
// Each reports the rise of the peak resident memory over its own runs. Meant to run interleaved,
// as medians of repetitions:
//   background_open_bench --benchmark_enable_random_interleaving=true --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "EglWindow.h"
#include "PaintCanvas.h"
#include "PeakResident.h"
#include "RoundBrush.h"
#include "ShortForm.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSide = 2048;
const int kPictureSide = bench::inFull(12000, 3000);

std::unique_ptr<CPaintCanvas> openCanvas(const fs::path& path) {
  return std::make_unique<CPaintCanvas>(path.string(), -kSide / 2, -kSide / 2, kSide, kSide, nullptr,
                                        kSide, kSide);
}

// The documents: painted strokes, then the background event of each case; the named files are
// replaced once the event is logged.
struct Documents {
  test::TempDir dir;
  test::EglWindow window{64, 64};
  std::string error;

  Documents() {
    if (!window.ok()) {
      error = window.error();
      return;
    }
    {
      auto canvas = openCanvas(dir / "plain.skdb");
      CR_HBRUSH brush = writeRoundBrush(dir.path(), 6.0);
      for (int s = 0; s < 2; ++s) {
        canvas->SetRecordMode(1);
        canvas->BeginOneStroke();
        for (int i = 0; i < 150; ++i) {
          const int y = -700 + s * 250 + int(60 * std::sin(i * 0.05));
          canvas->StrokeTo(brush, 0x3366cc, -900 + i * 4, y, 1.0f, 0.01f, nullptr);
        }
        canvas->EndOneStroke();
      }
      CR_DestroyBrush(nullptr, brush);
    }
    for (const char* name : {"large", "picture"}) {
      fs::copy_file(dir / "plain.skdb", dir / (std::string(name) + ".skdb"));
      const fs::path named = dir / (std::string(name) + ".named");
      cv::imwrite(named.string() + ".png", cv::Mat(8, 8, CV_8UC3, cv::Scalar(200, 100, 0)));
      fs::rename(named.string() + ".png", named);
      auto canvas = openCanvas(dir / (std::string(name) + ".skdb"));
      canvas->SetRecordMode(1);
      if (canvas->SetBackground(named.string(), false, false, 1) != 0) error = "no background logged";
    }
    // Sparse: no disk, but a reader of the whole file takes 1.5 GiB.
    std::ofstream(dir / "large.named", std::ios::trunc);
    if (::truncate((dir / "large.named").c_str(), off_t{3} << 29) != 0) error = "no large file";
    std::vector<int> options = {cv::IMWRITE_PNG_COMPRESSION, 9};
    if (!cv::imwrite((dir / "picture.named.png").string(),
                     cv::Mat(kPictureSide, kPictureSide, CV_8UC3, cv::Scalar(200, 100, 0)), options)) {
      error = "no " + std::to_string(kPictureSide) + " square picture";
    }
    fs::rename(dir / "picture.named.png", dir / "picture.named");
  }
};

Documents& documents() {
  static Documents d;
  return d;
}

void BM_OpenDocument(benchmark::State& state, const char* document) {
  Documents& d = documents();
  if (!d.error.empty()) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  const fs::path path = d.dir / document;
  const PeakResident peak;
  for (auto _ : state) {
    auto canvas = openCanvas(path);
    benchmark::DoNotOptimize(canvas.get());
    state.PauseTiming();
    canvas.reset();
    state.ResumeTiming();
  }
  peak.report(state);
  state.counters["document_KB"] = double(fs::file_size(path)) / 1024.0;
}
// A few seconds a run: one open takes a few hundred milliseconds on llvmpipe.
BENCHMARK_CAPTURE(BM_OpenDocument, no_background, "plain.skdb")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(bench::inFull(3.0, 1e-3));
BENCHMARK_CAPTURE(BM_OpenDocument, naming_large_file, "large.skdb")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(bench::inFull(3.0, 1e-3));
BENCHMARK_CAPTURE(BM_OpenDocument, naming_12000_square_png, "picture.skdb")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(bench::inFull(3.0, 1e-3));

}  // namespace
