// The painting tools' layer list and background panel against bare peers in the same run, on
// llvmpipe in an EGL window (no X):
// - reloading a 300-point layer list over 50 painted layers against the same thumbnail
//   read-backs and crops alone, one row update against one read-back, and a row's selection
//   swap (its pictures looked up by name) against the same. A row refills the texture it made
//   from the layer's thumbnail on the GPU and reads back only the part it shows when it makes
//   a new one; that read alone is measured too. "Shown" adds what the next frame's draw does
//   with the row's texture;
// - the first layout of a background panel over 100 pictures of 1 MP against decoding the same
//   files into textures alone.
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true for medians.
//
//   tools_layers_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "AutoreleasePool.h"
#include "BackgroundPanel.h"
#include "CITableViewCell.h"
#include "DrawView.h"
#include "InterfaceRoot.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "Resources.h"
#include "ShortForm.h"
#include "Sprite.h"
#include "TempDir.h"
#include "Texture2D.h"
#include "TextureCache.h"
#include "ToolScene.h"

namespace {

constexpr int kLayers = 50;
constexpr int kThumbnail = 256;

// One document with 50 painted layers and a layer panel whose list is 300 points high.
struct LayerWorld {
  LayerWorld() {
    home = std::make_unique<test::TempDir>();
    setenv("XDG_CACHE_HOME", home->path().c_str(), 1);
    setenv("XDG_DATA_HOME", home->path().c_str(), 1);
    static int argc = 1;
    static char name[] = "tools_layers_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    scene = std::make_unique<tooltest::ToolScene>(scene::Size{1200, 800}, true);
    main = MainView::create();
    scene->root()->addChild(main);
    view = main->drawView();
    const CANVAS_HANDLE c = view->canvas();
    for (int i = 1; i < kLayers; ++i) Doc_Layer_AddPaint(c, i);
    for (int i = 0; i < kLayers; ++i) {
      Doc_Layer_SetActive(c, Doc_Layer_GetIDByOrder(c, i));
      Doc_BeginOneStroke(c);
      for (int k = 0; k <= 10; ++k) Doc_StrokeTo(c, view->brush(), 0x0000ff, -300 + 60 * k, -200 + 40 * k + i, 1, 0.02f);
      Doc_EndOneStroke(c);
    }
    Doc_RefreshLayers(c);
    Doc_WaitRefreshDone(c);
    panel = tools::LayerPanel::create({200, 300 + 25 + 50 + 23}, {200, 50}, view, view, view);
    panel->setTag(MainView::kTagLayerPanel);
    main->addChild(panel);
    scene->step();
  }
  ~LayerWorld() {
    main->removeFromParent(true);
    main->release();
    scene.reset();
  }
  // The rows a reload builds: those in the view.
  std::vector<int> shownIds() const {
    std::vector<int> ids;
    const CANVAS_HANDLE c = view->canvas();
    for (int row = 0; row < kLayers; ++row)
      if (panel->table()->cellAtIndex(row)) ids.push_back(Doc_Layer_GetIDByOrder(c, kLayers - 1 - row));
    return ids;
  }

  std::unique_ptr<test::TempDir> home;
  std::unique_ptr<tooltest::ToolScene> scene;
  MainView* main = nullptr;
  DrawView* view = nullptr;
  tools::LayerPanel* panel = nullptr;
};

LayerWorld& layers() {
  static LayerWorld world;
  return world;
}

// The peer's crop: the middle of the thumbnail that the 1200 x 800 window shows.
void readAndCrop(CANVAS_HANDLE c, int id, std::vector<std::uint8_t>& full, std::vector<std::uint8_t>& crop) {
  const int cw = kThumbnail * 1200 / 2048, ch = kThumbnail * 800 / 2048;
  int w = 0, h = 0;
  Doc_Layer_GetThumbnailSize(c, id, &w, &h);
  Doc_Layer_GetThumbnail(c, id, full.data());
  const int top = (kThumbnail - ch) / 2, left = (kThumbnail - cw) / 2;
  for (int y = 0; y < ch; ++y)
    std::memcpy(&crop[std::size_t(y) * cw * 4], &full[(std::size_t(top + y) * kThumbnail + left) * 4], std::size_t(cw) * 4);
  scene::RefPtr<scene::Texture2D> texture(scene::Texture2D::createWithData(crop, cw, ch));
  benchmark::DoNotOptimize(texture.get());
}

void BM_LayerListReload(benchmark::State& state) {
  LayerWorld& w = layers();
  // Drains timed, here and in the peer: pausing the clock costs about 10 us an iteration on this
  // machine, which would hide a tenth of the difference.
  for (auto _ : state) {
    w.panel->table()->reloadData();
    scene::AutoreleasePool::shared().drain();
  }
  state.counters["rows"] = double(w.shownIds().size());
}
BENCHMARK(BM_LayerListReload)->Unit(benchmark::kMillisecond);

void BM_ThumbnailReadBacksAlone(benchmark::State& state) {
  LayerWorld& w = layers();
  w.panel->table()->reloadData();
  const std::vector<int> ids = w.shownIds();
  std::vector<std::uint8_t> full(std::size_t(kThumbnail) * kThumbnail * 4), crop(full.size());
  for (auto _ : state) {
    for (int id : ids) readAndCrop(w.view->canvas(), id, full, crop);
    scene::AutoreleasePool::shared().drain();
  }
  state.counters["rows"] = double(ids.size());
}
BENCHMARK(BM_ThumbnailReadBacksAlone)->Unit(benchmark::kMillisecond);

void BM_LayerRowUpdate(benchmark::State& state) {
  LayerWorld& w = layers();
  w.panel->table()->reloadData();
  // The drain is timed: releasing the replaced thumbnail is part of the update, and pausing the
  // clock would cost twice a read-back.
  for (auto _ : state) {
    w.panel->table()->updateCellAtIndex(2);
    scene::AutoreleasePool::shared().drain();
  }
}
BENCHMARK(BM_LayerRowUpdate)->Unit(benchmark::kMicrosecond);

void BM_LayerRowUpdateShown(benchmark::State& state) {
  LayerWorld& w = layers();
  w.panel->table()->reloadData();
  for (auto _ : state) {
    w.panel->table()->updateCellAtIndex(2);
    // What the next frame's draw does with the row's thumbnail.
    auto* thumbnail = dynamic_cast<scene::Sprite*>(w.panel->table()->cellAtIndex(2)->childByTag(123456));
    if (!thumbnail || thumbnail->texture()->name() == 0) {
      state.SkipWithError("row 2 has no GL thumbnail");
      break;
    }
    scene::AutoreleasePool::shared().drain();
  }
}
BENCHMARK(BM_LayerRowUpdateShown)->Unit(benchmark::kMicrosecond);

void BM_RowSelectionSwap(benchmark::State& state) {
  LayerWorld& w = layers();
  w.panel->table()->reloadData();
  auto* cell = dynamic_cast<tools::CITableViewCell*>(w.panel->table()->cellAtIndex(2));
  if (!cell) {
    state.SkipWithError("no row 2");
    return;
  }
  bool selected = false;
  for (auto _ : state) {
    selected = !selected;
    cell->setSelected(selected);
  }
  cell->setSelected(false);
}
BENCHMARK(BM_RowSelectionSwap)->Unit(benchmark::kMicrosecond);

void BM_OneThumbnailReadBack(benchmark::State& state) {
  LayerWorld& w = layers();
  const CANVAS_HANDLE c = w.view->canvas();
  const int id = Doc_Layer_GetIDByOrder(c, kLayers - 3);
  std::vector<std::uint8_t> full(std::size_t(kThumbnail) * kThumbnail * 4);
  for (auto _ : state) {
    Doc_Layer_GetThumbnail(c, id, full.data());
    benchmark::DoNotOptimize(full.data());
  }
}
BENCHMARK(BM_OneThumbnailReadBack)->Unit(benchmark::kMicrosecond);

void BM_OneThumbnailPartReadBack(benchmark::State& state) {
  LayerWorld& w = layers();
  const CANVAS_HANDLE c = w.view->canvas();
  const int id = Doc_Layer_GetIDByOrder(c, kLayers - 3);
  const int cw = kThumbnail * 1200 / 2048, ch = kThumbnail * 800 / 2048;
  std::vector<std::uint8_t> part(std::size_t(cw) * ch * 4);
  for (auto _ : state) {
    Doc_Layer_GetThumbnailRect(c, id, (kThumbnail - cw) / 2, (kThumbnail - ch) / 2, cw, ch, part.data());
    benchmark::DoNotOptimize(part.data());
  }
}
BENCHMARK(BM_OneThumbnailPartReadBack)->Unit(benchmark::kMicrosecond);

// ---- background panel ------------------------------------------------------------------------

const int kBackgrounds = bench::inFull(100, 5);

struct BackgroundWorld {
  BackgroundWorld() {
    layers();  // the application, the scene and its GL context
    std::string list;
    for (int i = 0; i < kBackgrounds; ++i) {
      const std::string name = "bench_bg" + std::to_string(i);
      root.addPicture(name + ".png", 1000, 1000, 0x204060ffu + unsigned(i) * 0x01010100u);
      list += name + "\n";
      files.push_back(root.path() / (name + ".png"));
    }
    root.addFile("backgroundConfig.txt", list);
  }
  tooltest::InterfaceRoot root;
  std::vector<std::filesystem::path> files;
};

BackgroundWorld& backgrounds() {
  static BackgroundWorld world;
  return world;
}

void BM_BackgroundPanelFirstLayout(benchmark::State& state) {
  backgrounds();
  for (auto _ : state) {
    scene::TextureCache::shared().removeAll();
    tools::BackgroundPanel* panel = tools::BackgroundPanel::create();
    panel->retain();
    panel->setContentSize({240, 300});
    panel->release();
    state.PauseTiming();
    scene::AutoreleasePool::shared().drain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BackgroundPanelFirstLayout)->Unit(benchmark::kMillisecond);

void BM_DecodeBackgroundsAlone(benchmark::State& state) {
  BackgroundWorld& w = backgrounds();
  for (auto _ : state) {
    scene::TextureCache::shared().removeAll();
    for (const auto& file : w.files) {
      scene::RefPtr<scene::Texture2D> texture(scene::Texture2D::createWithFile(file.string()));
      benchmark::DoNotOptimize(texture.get());
    }
    state.PauseTiming();
    scene::AutoreleasePool::shared().drain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DecodeBackgroundsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
