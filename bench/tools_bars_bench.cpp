// The favourite-brush selector and its preview strip against plain peers doing the same work
// (llvmpipe in an EGL surfaceless context):
//   - the selector's first layout over five lists of 100 names, against decoding the same 500
//     preview pictures into textures alone (the texture cache emptied before each run);
//   - one preview tick, a stroke point and the strip's frame, against the same Doc_StrokeTo,
//     Doc_RefreshDisplay and Doc_DisplayRect called by a bare node.
// Run with --benchmark_enable_random_interleaving=true and repetitions so that each pair shares
// the machine's load; the context block gives nproc and the load average.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "AddBrushPanel.h"
#include "Director.h"
#include "EglWindow.h"
#include "GLView.h"
#include "InterfaceRoot.h"
#include "Scene.h"
#include "ShortForm.h"
#include "ShowBrushView.h"
#include "TempDir.h"
#include "TextureCache.h"
#include "ToolHost.h"
#include "docapi.h"

namespace {

constexpr int kWidth = 1200, kHeight = 800;
const int kNamesPerList = bench::inFull(100, 4);
const char* const kLists[] = {"brush.txt", "pen.txt", "blur.txt", "decoration.txt", "other.txt"};

// The temporary folder and favourites the selector asks the shell for.
struct BenchHost : tools::ToolHost {
  std::string folder, favourites;
  std::string getTemporaryDirectory() override { return folder; }
  std::string getFavouriteBrushConfigPath() override { return favourites; }
};

// A director over the EGL window with a clock that stands still: no timer fires by itself.
struct Stage {
  test::EglWindow window{kWidth, kHeight};
  scene::GLView view;
  scene::Director& director = scene::Director::shared();
  scene::Scene* root = nullptr;
  Stage() {
    view.setFrameSize(kWidth, kHeight);
    director.setOpenGLView(&view);
    director.setClock([] { return 0.0; });
    root = scene::Scene::create();
    director.runWithScene(root);
    window.bind();
    director.mainLoop();
  }
  ~Stage() {
    window.bind();
    director.purge();
    director.setOpenGLView(nullptr);
    director.setClock(nullptr);
  }
};

// ---- the selector's first layout ---------------------------------------------------------------

struct Library {
  tooltest::InterfaceRoot resources;
  BenchHost host;
  std::vector<std::string> pictures;
  Library() {
    int n = 0;
    for (const char* list : kLists) {
      std::string names;
      for (int i = 0; i < kNamesPerList; ++i, ++n) {
        const std::string name = "bench_brush_" + std::to_string(n);
        names += name + (i % 8 == 7 ? "\n" : " ");
        pictures.push_back(name + "_prev.png");
        resources.addPicture(pictures.back(), 64, 64, 0xff000000u | unsigned(n * 2654435761u >> 8));
      }
      resources.addFile(list, names);
    }
    host.folder = resources.home().string();
    host.favourites = (resources.home() / "favouritebrushconfig.txt").string();
    FILE* f = std::fopen(host.favourites.c_str(), "w");
    for (int i = 0; i < 8; ++i) std::fprintf(f, "bench_brush_%d\n", i);
    std::fclose(f);
    tools::ToolHost::install(&host);
  }
  ~Library() { tools::ToolHost::install(nullptr); }
};

// The preview's document is not what the layout is about: a table that makes none.
tools::DocCalls noDocument() {
  tools::DocCalls calls;
  calls.createWithSize = [](const char*, DOC_CALLBACK, int, int, int, int, int, int) {
    return reinterpret_cast<CANVAS_HANDLE>(1);
  };
  calls.brushCreateFromPackage = [](CANVAS_HANDLE, const char*) { return CR_HBRUSH(nullptr); };
  calls.brushDestroy = [](CANVAS_HANDLE, CR_HBRUSH) {};
  calls.destroy = [](CANVAS_HANDLE) {};
  calls.refreshDisplay = [](CANVAS_HANDLE) {};
  calls.displayRect = [](CANVAS_HANDLE, float, float, float, float, float, float, float, float) {};
  return calls;
}

void BM_SelectorFirstLayout(benchmark::State& state) {
  Stage stage;
  if (!stage.window.ok()) return state.SkipWithError("no GL");
  Library library;
  std::size_t buttons = 0, textures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene::TextureCache::shared().removeAll();
    state.ResumeTiming();
    scene::RefPtr<tools::AddBrushPanel> panel(tools::AddBrushPanel::create(noDocument()));
    panel->setContentSize({300, 480});
    glFinish();
    state.PauseTiming();
    textures = scene::TextureCache::shared().size();
    buttons = 0;
    for (int tab = 0; tab < tools::AddBrushPanel::kTabs; ++tab) buttons += panel->libraryList(tab).size();
    panel.reset();
    stage.director.mainLoop();  // drains the pool: the panel goes here, untimed
    state.ResumeTiming();
  }
  state.counters["library buttons"] = double(buttons);
  state.counters["textures"] = double(textures);
}

void BM_DecodePreviewTextures(benchmark::State& state) {
  Stage stage;
  if (!stage.window.ok()) return state.SkipWithError("no GL");
  Library library;
  std::size_t decoded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene::TextureCache::shared().removeAll();
    state.ResumeTiming();
    decoded = 0;
    for (const std::string& picture : library.pictures) decoded += scene::TextureCache::shared().addImage(picture) != nullptr;
    glFinish();
  }
  state.counters["textures"] = double(decoded);
}

// ---- one preview tick --------------------------------------------------------------------------

struct PreviewDocument {
  test::TempDir folder;
  BenchHost host;
  PreviewDocument() {
    host.folder = folder.path().string();
    tools::ToolHost::install(&host);
    Doc_BrushEngine_Init(TAMLIVO_RESOURCES_BUILD_DIR "/brush.dat");
  }
  ~PreviewDocument() { tools::ToolHost::install(nullptr); }
};

// The peer: the strip's drawing with nothing around it.
class BareStrip : public scene::Node {
 public:
  static BareStrip* create() { return scene::autoreleased(new BareStrip); }
  void draw() override {
    Doc_RefreshDisplay(document);
    const float H = float(kHeight);
    Doc_DisplayRect(document, 212, 392, 812, 632, 0, H - 120, 300, H);
  }
  CANVAS_HANDLE document = nullptr;
};

int quiet(int, int) { return 0; }

void BM_PreviewTick(benchmark::State& state) {
  Stage stage;
  if (!stage.window.ok()) return state.SkipWithError("no GL");
  PreviewDocument documents;
  tools::ShowBrushView* view = tools::ShowBrushView::create();
  view->setContentSize({300, 120});
  view->setPosition(scene::Point{400, 300});
  stage.root->addChild(view);
  if (!view->document()) return state.SkipWithError("no preview document");
  view->showBrush("brush_1");
  if (!view->brush()) return state.SkipWithError("no brush_1 in the package");
  std::int64_t strokes = 0;
  for (auto _ : state) {
    if (!view->isStroking()) {
      state.PauseTiming();
      view->showBrush("brush_1");
      ++strokes;
      state.ResumeTiming();
    }
    view->drawNextPoint(tools::ShowBrushView::kInterval);
    stage.director.mainLoop();
    glFinish();
  }
  state.counters["restarts"] = double(strokes);
  view->removeFromParent(true);
}

void BM_DirectStrokeAndDisplay(benchmark::State& state) {
  Stage stage;
  if (!stage.window.ok()) return state.SkipWithError("no GL");
  PreviewDocument documents;
  const std::string path = (documents.folder.path() / "direct.skdb").string();
  CANVAS_HANDLE doc = Doc_CreateWithSize(path.c_str(), quiet, -512, -512, 1024, 1024, 1024, 1024);
  if (!doc) return state.SkipWithError("no document");
  CR_HBRUSH brush = Doc_Brush_CreateFromPackage(doc, "brush_1.bru");
  if (!brush) return state.SkipWithError("no brush_1 in the package");
  std::int64_t strokes = 0;
  BareStrip* strip = BareStrip::create();
  strip->document = doc;
  strip->setPosition(scene::Point{400, 300});
  stage.root->addChild(strip);
  // The preview's own sequence: a restart (untimed there too) places the brush at the left end
  // without a dab; each tick draws one point, and the tick past the end ends the stroke.
  int step = 0;
  bool stroking = false;
  for (auto _ : state) {
    if (!stroking) {
      state.PauseTiming();
      Doc_Layer_Clear(doc, Doc_Layer_GetActive(doc));
      Doc_BeginOneStroke(doc);
      Doc_StrokeTo(doc, brush, 0, -300, 0, 0.5f, 5.1f);
      stroking = true;
      step = 0;
      ++strokes;
      state.ResumeTiming();
    }
    if (step > 600) {
      Doc_EndOneStroke(doc);
      stroking = false;
    } else {
      const int x = step - 300, y = int(-60 * std::sin(2 * std::numbers::pi * step / 600));
      Doc_StrokeTo(doc, brush, 0, x, y, 0.5f, 0.05f);
      step += 20;
    }
    stage.director.mainLoop();
    glFinish();
  }
  state.counters["restarts"] = double(strokes);
  if (stroking) Doc_EndOneStroke(doc);
  strip->removeFromParent(true);
  stage.director.mainLoop();
  Doc_Brush_Destroy(doc, brush);
  Doc_Destroy(doc);
}

BENCHMARK(BM_SelectorFirstLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePreviewTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectStrokeAndDisplay)->Unit(benchmark::kMicrosecond);

}  // namespace
