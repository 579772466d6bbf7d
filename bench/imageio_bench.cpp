// GetImageInfo's two calls (size query, then decode into the caller's buffer) on a 6000 x 4000
// JPEG, against one cv::imread of the same file. The target is at most 1.3 times the plain read.
// The decoder helper's own cost: a 1 x 1 PNG read through it (readImage) against the same bytes
// decoded in this process; the difference is a decoder's start, its answer and its end.
// The bundle's background picture as the document's background reads it (GetImageInfo's two
// calls): as a resource, decoded in this process, against the same file through the helper.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "ImageDecoder.h"
#include "ImageToBuffer.h"
#include "InProcessDecoder.h"
#include "ResourceLocator.h"
#include "ShortForm.h"

namespace {

// A photo-like picture: smooth colour gradients with some texture, so the JPEG is of a usual size.
class LargeJpeg {
 public:
  LargeJpeg() {
    char pattern[] = "/tmp/imageio_bench.XXXXXX";
    m_dir = mkdtemp(pattern);
    m_path = m_dir + "/photo.jpg";
    cv::Mat bgr(bench::inFull(4000, 800), bench::inFull(6000, 1200), CV_8UC3);
    for (int y = 0; y < bgr.rows; ++y) {
      auto* row = bgr.ptr<cv::Vec3b>(y);
      for (int x = 0; x < bgr.cols; ++x) {
        row[x] = {std::uint8_t(x * 255 / bgr.cols), std::uint8_t(y * 255 / bgr.rows),
                  std::uint8_t(128 + 100 * ((x / 40 + y / 40) % 2))};
      }
    }
    cv::Mat noise(bgr.size(), bgr.type());
    cv::randn(noise, 0, 12);
    bgr += noise;
    cv::GaussianBlur(bgr, bgr, cv::Size(3, 3), 0);
    cv::imwrite(m_path, bgr, {cv::IMWRITE_JPEG_QUALITY, 90});
  }
  ~LargeJpeg() { std::filesystem::remove_all(m_dir); }
  const std::string& path() const { return m_path; }

 private:
  std::string m_dir, m_path;
};

const LargeJpeg& photo() {
  static const LargeJpeg jpeg;
  return jpeg;
}

void BM_CvImread(benchmark::State& state) {
  const std::string& path = photo().path();
  for (auto _ : state) {
    cv::Mat decoded = cv::imread(path, cv::IMREAD_COLOR);
    benchmark::DoNotOptimize(decoded.data);
  }
}
BENCHMARK(BM_CvImread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::inFull(3.0, 1e-3));

void BM_GetImageInfo(benchmark::State& state) {
  const std::string& path = photo().path();
  for (auto _ : state) {
    int width = 0, height = 0;
    if (GetImageInfo(path.c_str(), false, &width, &height, nullptr, 1) != 0) {
      state.SkipWithError("size query failed");
      break;
    }
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[std::size_t(width) * height * 4]);
    if (GetImageInfo(path.c_str(), false, &width, &height, buffer.get(), 1) != 0) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.get());
  }
}
BENCHMARK(BM_GetImageInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::inFull(3.0, 1e-3));

const std::string& tinyPng() {
  static const std::string path = [] {
    char pattern[] = "/tmp/imageio_bench.XXXXXX";
    const std::string file = std::string(mkdtemp(pattern)) + "/tiny.png";
    cv::imwrite(file, cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3)));
    return file;
  }();
  return path;
}

void BM_DecoderProcess(benchmark::State& state) {
  for (auto _ : state) {
    imageio::Image image;
    if (!imageio::readImage(tinyPng(), image)) state.SkipWithError("not decoded");
  }
}
BENCHMARK(BM_DecoderProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::inFull(2.0, 1e-3));

void BM_DecodeInProcess(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> encoded;
    cv::imencode(".png", cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3)), encoded);
    return encoded;
  }();
  for (auto _ : state) {
    imageio::Image image;
    if (!imageio::decodeImage(bytes, "tiny.png", image)) state.SkipWithError("not decoded");
  }
}
BENCHMARK(BM_DecodeInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench::inFull(2.0, 1e-3));

// Size query, then the pixels at that size, bottom row first: what Doc_SetBackground asks.
void readBackground(benchmark::State& state, const char* name, bool fromResource) {
  for (auto _ : state) {
    int width = 0, height = 0;
    if (GetImageInfo(name, fromResource, &width, &height, nullptr, 1) != 0) {
      state.SkipWithError("size query failed");
      break;
    }
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    if (GetImageInfo(name, fromResource, &width, &height, pixels.data(), 1) != 0) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

void BM_BundleBackgroundInProgram(benchmark::State& state) { readBackground(state, "mat-background.png", true); }
BENCHMARK(BM_BundleBackgroundInProgram)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(bench::inFull(1.0, 1e-3));

void BM_BundleBackgroundThroughHelper(benchmark::State& state) {
  const std::string path = bundle::findResource("mat-background.png").string();
  readBackground(state, path.c_str(), false);
}
BENCHMARK(BM_BundleBackgroundThroughHelper)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(bench::inFull(1.0, 1e-3));

}  // namespace
