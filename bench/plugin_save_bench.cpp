// A 1472 × 1104 photo-like composite encoded by imageio::encodeImage and written to a file, for
// each type Save offers. The GIF writer (our quantiser, then giflib) is held to at most twice the
// PNG of the same image: BM_GifAgainstPng runs the two alternately and reports both medians and
// their ratio. BM_Compose draws the composite itself as Save and Copy do (background, then the
// cut-out over it) and BM_ComposeAndConvert adds the turn to straight RGBA the encoder takes. Run
// under `taskset -c 0,1` for the two-core figure.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QImage>

#include "ImageEncoder.h"
#include "ResultComposite.h"
#include "ShortForm.h"

namespace {

constexpr int kWidth = 1472, kHeight = 1104;

// Background gradients, a soft bright disc for the subject, fine texture and sensor-like noise:
// enough distinct colours that the GIF takes the median-cut path.
const imageio::Image& composite() {
  static const imageio::Image image = [] {
    imageio::Image out;
    out.width = kWidth;
    out.height = kHeight;
    out.rgba.resize(std::size_t(kWidth) * kHeight * 4);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const double u = double(x) / kWidth, v = double(y) / kHeight;
        const double d = std::hypot(u - 0.5, v - 0.55);
        const double subject = d < 0.25 ? 1.0 : d < 0.27 ? (0.27 - d) / 0.02 : 0.0;
        const double texture = 12.0 * std::sin(x * 0.11) * std::sin(y * 0.07);
        const double bg[3] = {70 + 90 * u, 110 + 70 * v, 160 - 60 * u * v};
        const double fg[3] = {210 + texture, 150 + texture, 90};
        std::uint8_t* p = out.rgba.data() + (std::size_t(y) * kWidth + x) * 4;
        for (int k = 0; k < 3; ++k)
          p[k] = std::uint8_t(std::clamp(bg[k] * (1 - subject) + fg[k] * subject + noise(rng), 0.0, 255.0));
        p[3] = 255;
      }
    return out;
  }();
  return image;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/plugin_save_bench.XXXXXX";
    m_path = mkdtemp(pattern);
  }
  ~ScratchFolder() { std::filesystem::remove_all(m_path); }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

bool save(const imageio::Image& image, const std::string& type, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!imageio::encodeImage(image, type, bytes)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

const char* const kTypes[] = {"png", "jpg", "bmp", "tiff", "gif"};

void BM_Save(benchmark::State& state) {
  const std::string type = kTypes[state.range(0)];
  state.SetLabel(type);
  const imageio::Image& image = composite();
  ScratchFolder folder;
  for (auto _ : state)
    if (!save(image, type, folder.file("composite." + type))) state.SkipWithError("encode failed");
  std::vector<std::uint8_t> bytes;
  imageio::encodeImage(image, type, bytes);
  state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_Save)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// PNG and GIF alternately on the same image, so that load on the machine falls on both.
void BM_GifAgainstPng(benchmark::State& state) {
  const imageio::Image& image = composite();
  ScratchFolder folder;
  std::vector<double> png, gif;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    for (const char* type : {"png", "gif"}) {
      const auto start = Clock::now();
      save(image, type, folder.file(std::string("composite.") + type));
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      (type[0] == 'p' ? png : gif).push_back(ms);
    }
  }
  state.counters["png_ms"] = median(png);
  state.counters["gif_ms"] = median(gif);
  state.counters["gif_over_png"] = median(gif) / median(png);
}
BENCHMARK(BM_GifAgainstPng)->Iterations(bench::inFull(15, 2))->Unit(benchmark::kMillisecond)->UseRealTime();

// The two pictures the result view holds at the photo's size: the (blurred) background, opaque,
// and the cut-out, premultiplied, opaque inside the subject with a soft edge, clear elsewhere.
struct ResultPictures {
  QImage background, foreground;
};
const ResultPictures& resultPictures() {
  static const ResultPictures pictures = [] {
    const imageio::Image& photo = composite();
    QImage background(photo.rgba.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGBA8888);
    ResultPictures out{background.convertToFormat(QImage::Format_RGBA8888_Premultiplied), {}};
    out.foreground = QImage(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<std::uint8_t*>(out.foreground.scanLine(y));
      for (int x = 0; x < kWidth; ++x) {
        const double d = std::hypot(double(x) / kWidth - 0.5, double(y) / kHeight - 0.55);
        const double a = d < 0.25 ? 1.0 : d < 0.27 ? (0.27 - d) / 0.02 : 0.0;
        const std::uint8_t* src = photo.rgba.data() + (std::size_t(y) * kWidth + x) * 4;
        for (int k = 0; k < 3; ++k) row[x * 4 + k] = std::uint8_t(src[k] * a + 0.5);
        row[x * 4 + 3] = std::uint8_t(255 * a + 0.5);
      }
    }
    return out;
  }();
  return pictures;
}

void BM_Compose(benchmark::State& state) {
  const ResultPictures& p = resultPictures();
  for (auto _ : state) benchmark::DoNotOptimize(composeResult(p.background, p.foreground, QSize(kWidth, kHeight)));
}
BENCHMARK(BM_Compose)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComposeAndConvert(benchmark::State& state) {
  const ResultPictures& p = resultPictures();
  for (auto _ : state)
    benchmark::DoNotOptimize(straightRgba(composeResult(p.background, p.foreground, QSize(kWidth, kHeight))));
}
BENCHMARK(BM_ComposeAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
