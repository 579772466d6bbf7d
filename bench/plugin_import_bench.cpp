// A photo's import into the focus engine: the file read and decoded once, the scaled copy, both
// matting objects and the document's pixels made from that decode (ScribbleEngine::importImage,
// no document), against its peer, the earlier sequence run in the same program: the size asked of
// the decoder, the scaled copy made from a second read of the photo, each matting object loading
// its file, and the document's pixels decoded once more (three decodes of the photo, or of its
// copy when it was scaled, besides the first).
//
//   BM_ImportOnce/<side>         1472 x 981 (read from its own file) and 4000 x 3000 (scaled to a
//   BM_ImportFromThreeReads/<side>   PNG copy) JPEG photos
//
// Medians in milliseconds (real time), and per import the bytes of picture files read and the
// files decoded, from the decoder's own counters.

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ImageDecoder.h"
#include "ImageEncoder.h"
#include "PhotoLimit.h"
#include "QuietResultView.h"
#include "QuietScribbleHost.h"
#include "ScribbleEngine.h"
#include "ShortForm.h"
#include "SourceFile.h"
#include "TempDir.h"
#include "docapi.h"
#include "sharedmatting.h"

namespace {

namespace fs = std::filesystem;

class FolderHost final : public QuietScribbleHost {
 public:
  explicit FolderHost(std::string folder) : m_folder(std::move(folder)) {}
  // Made on first use, as the view's: each engine removes it when it goes.
  std::string photoResizeFolder() override {
    fs::create_directories(m_folder);
    return m_folder;
  }

 private:
  std::string m_folder;
};

struct Photos {
  test::TempDir dir;
  std::string folder = (dir / "PhotoImage_Resize").string();

  // A landscape of gradients and fine grain, as a camera's JPEG at quality 95.
  std::string photo(int width) {
    const std::string path = (dir / ("photo" + std::to_string(width) + ".jpg")).string();
    if (fs::exists(path)) return path;
    const int height = width * 2 / 3 + (width == 1472 ? 0 : width / 12);  // 1472 x 981, 4000 x 3000
    cv::Mat grain(height, width, CV_8UC3);
    cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(12));
    imageio::Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &image.rgba[(std::size_t(y) * width + x) * 4];
        const cv::Vec3b g = grain.at<cv::Vec3b>(y, x);
        p[0] = cv::saturate_cast<std::uint8_t>(60 + 150 * x / width + g[0] - 6);
        p[1] = cv::saturate_cast<std::uint8_t>(90 + 120 * y / height + g[1] - 6);
        p[2] = cv::saturate_cast<std::uint8_t>(140 + g[2] - 6);
        p[3] = 255;
      }
    std::vector<std::uint8_t> jpeg;
    imageio::encodeImage(image, "jpg", jpeg);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(jpeg.data(), 1, jpeg.size(), f);
      std::fclose(f);
    }
    return path;
  }
};

Photos& photos() {
  static Photos p;
  return p;
}

// The earlier sequence, call for call.
bool importFromThreeReads(const std::string& original, const std::string& folder) {
  fs::create_directories(folder);
  int width = 0, height = 0;
  if (GetImageInfo(original.c_str(), false, &width, &height, nullptr, 1) != 0) return false;
  std::string path = original;
  if (PhotoLimit::GetLimitedImageSize(width, height)) {
    imageio::Image scaled;
    bool fitted = false;
    if (!imageio::readFittedImage(original, PhotoLimit::kMaxSide, scaled, fitted)) return false;
    path = PhotoLimit::writeScaledCopy(original, scaled, folder);
    if (path.empty()) return false;
  }
  SharedMatting full, small;
  if (small.loadImageLowResolution(path) != 0 || full.loadImage(path, width, height) != 0) return false;
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  int w = width, h = height;
  if (GetImageInfo(path.c_str(), false, &w, &h, pixels.data(), 1) != 0) return false;
  full.setImageData(pixels.data(), width, height, 4);
  small.setImageData(pixels.data(), width, height, 4);
  std::vector<std::uint8_t> topFirst(pixels.size());
  const std::size_t row = std::size_t(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.data() + std::size_t(height - 1 - y) * row, row, topFirst.data() + std::size_t(y) * row);
  benchmark::DoNotOptimize(topFirst.data());
  return true;
}

template <typename Import>
void measure(benchmark::State& state, Import import) {
  const std::string path = photos().photo(int(state.range(0)));
  std::uint64_t bytes = 0, decodes = 0;
  for (auto _ : state) {
    const std::uint64_t readBefore = imageio::detail::bytesReadOnThisThread();
    const std::uint64_t decodesBefore = imageio::detail::decodesOnThisThread();
    if (!import(path)) state.SkipWithError("the import failed");
    bytes = imageio::detail::bytesReadOnThisThread() - readBefore;
    decodes = imageio::detail::decodesOnThisThread() - decodesBefore;
  }
  state.counters["fileMB"] = double(fs::file_size(path)) / 1e6;
  state.counters["readMB"] = double(bytes) / 1e6;
  state.counters["decodes"] = double(decodes);
}

void BM_ImportOnce(benchmark::State& state) {
  FolderHost host(photos().folder);
  QuietResultView view;
  ScribbleEngine engine(&host);
  engine.setShowImageView(&view);
  engine.setViewLayout(1200, 800, {72, 92, 564, 680});
  measure(state, [&](const std::string& path) { return engine.importImage(path) == 0; });
  engine.releaseData();
}

void BM_ImportFromThreeReads(benchmark::State& state) {
  measure(state, [](const std::string& path) { return importFromThreeReads(path, photos().folder); });
}

}  // namespace

BENCHMARK(BM_ImportOnce)->Arg(1472)->Arg(bench::inFull(4000, 2000))->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(bench::inFull(3))->Repetitions(bench::inFull(9))->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportFromThreeReads)->Arg(1472)->Arg(bench::inFull(4000, 2000))->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(bench::inFull(3))->Repetitions(bench::inFull(9))->ReportAggregatesOnly(true);
