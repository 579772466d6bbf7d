// Setting a document's background from a JPEG file in the document view, with the layer panel
// shown, on llvmpipe in an EGL window (no X): how long the window's thread is held by the change
// (the timed figure), how long until the next frames show the picture and its thumbnail
// ("shown_ms", frames of 1/30 s stepped meanwhile), and the decodes a change took ("decodes"),
// those of the window's thread apart ("decodes_here"). The pictures: 8000 x 6000, which the background takes, and
// 12000 x 9000, which it refuses from its header (larger than its largest texture) and only the
// thumbnail shows. The peer decodes the same file once through the decoder helper. Run
// interleaved, as medians of repetitions:
//   background_change_bench --benchmark_enable_random_interleaving=true --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <utility>

#include "DrawView.h"
#include "ImageDecoder.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "ShortForm.h"
#include "Sprite.h"
#include "TempDir.h"
#include "Texture2D.h"
#include "ToolScene.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A photo-like JPEG: smooth colour, so that it compresses as photos do.
std::string writeJpeg(const fs::path& path, int width, int height) {
  cv::Mat seed(std::max(1, height / 100), std::max(1, width / 100), CV_8UC3);
  cv::randu(seed, cv::Scalar::all(0), cv::Scalar::all(256));
  cv::Mat photo;
  cv::resize(seed, photo, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
  cv::imwrite(path.string(), photo, {cv::IMWRITE_JPEG_QUALITY, 90});
  return path.string();
}

// The document view and a shown layer panel in a 1200 x 800 EGL window; the pictures.
struct World {
  World() {
    setenv("XDG_CACHE_HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    static int argc = 1;
    static char name[] = "background_change_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    scene = std::make_unique<tooltest::ToolScene>(scene::Size{1200, 800}, true);
    MainView::setToolBuilder([](MainView& main) {
      tools::LayerPanel* panel =
          tools::LayerPanel::create({200, 300}, {200, 50}, main.drawView(), main.drawView(), main.drawView());
      panel->setTag(MainView::kTagLayerPanel);
      panel->setPosition(scene::Point{900, 50});
      main.setLayerPanel(panel);
      panel->setParentNode(&main);
    });
    main = MainView::create();
    MainView::setToolBuilder(nullptr);
    scene->root()->addChild(main);
    main->showLayerPanel(true);
    view = main->drawView();
    taken = writeJpeg(pictures / "taken.jpg", bench::inFull(8000, 80), bench::inFull(6000, 60));
    refused = writeJpeg(pictures / "refused.jpg", bench::inFull(12000, 120), bench::inFull(9000, 90));
    scene->step();
  }
  ~World() {
    main->removeFromParent(true);
    main->release();
    scene.reset();
  }

  std::pair<int, int> thumbnail() const {
    scene::Sprite* sprite = main->layerPanel()->backgroundThumbnail();
    return sprite && sprite->texture() ? std::pair(sprite->texture()->pixelsWide(), sprite->texture()->pixelsHigh())
                                       : std::pair(0, 0);
  }
  // Frames of 1/30 s, as the window's frame loop paces them, until the document's refresh has
  // nothing left to do and the thumbnail has the size; the frames stepped, or -1 after a hang's two
  // minutes.
  int framesUntilShown(std::pair<int, int> size) {
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    auto next = Clock::now();
    int frames = 0;
    while (Doc_IsRefreshing(view->canvas()) == 1 || thumbnail() != size) {
      if (Clock::now() > deadline) return -1;
      next += std::chrono::microseconds(33333);
      std::this_thread::sleep_until(next);
      scene->step();
      ++frames;
    }
    return frames;
  }

  test::TempDir home, pictures;
  std::unique_ptr<tooltest::ToolScene> scene;
  MainView* main = nullptr;
  DrawView* view = nullptr;
  std::string taken, refused;
};

World& world() {
  static World w;
  return w;
}

// The thumbnail's size in the panel's 40-point box for a 4 : 3 picture.
constexpr std::pair<int, int> kThumbnail{50, 38};
constexpr std::pair<int, int> kNoneThumbnail{20, 20};  // cipanel_content.png

void BM_SetBackground(benchmark::State& state, bool refusedOne) {
  World& w = world();
  const std::string& picture = refusedOne ? w.refused : w.taken;
  double shownMs = 0, frames = 0, decodes = 0, decodesAll = 0;
  for (auto _ : state) {
    const std::uint64_t before = imageio::detail::decodesOnThisThread();
    const std::uint64_t beforeAll = imageio::detail::decodesInProcess();
    const auto start = Clock::now();
    w.view->setBackgroundImage(picture, false, false);
    const auto held = Clock::now();
    const int stepped = w.framesUntilShown(kThumbnail);
    shownMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    decodes += double(imageio::detail::decodesOnThisThread() - before);
    decodesAll += double(imageio::detail::decodesInProcess() - beforeAll);
    state.SetIterationTime(std::chrono::duration<double>(held - start).count());
    w.view->setBackgroundImage("null", false, false);
    if (stepped < 0 || w.framesUntilShown(kNoneThumbnail) < 0) {
      state.SkipWithError("the picture did not show");
      break;
    }
    frames += stepped;
  }
  const double n = double(state.iterations());
  state.counters["shown_ms"] = shownMs / n;
  state.counters["frames"] = frames / n;
  state.counters["decodes_here"] = decodes / n;
  state.counters["decodes"] = decodesAll / n;
}
BENCHMARK_CAPTURE(BM_SetBackground, taken_8000x6000, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench::inFull(3, 1));
BENCHMARK_CAPTURE(BM_SetBackground, refused_12000x9000, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench::inFull(3, 1));

// The peer: one decode of the file through the decoder helper.
void BM_DecodeOnce(benchmark::State& state, bool refusedOne) {
  World& w = world();
  const std::string& picture = refusedOne ? w.refused : w.taken;
  for (auto _ : state) {
    imageio::Image image;
    if (!imageio::readImage(picture, image)) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(image.rgba.data());
  }
}
BENCHMARK_CAPTURE(BM_DecodeOnce, taken_8000x6000, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::inFull(3, 1));
BENCHMARK_CAPTURE(BM_DecodeOnce, refused_12000x9000, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(bench::inFull(3, 1));

}  // namespace
