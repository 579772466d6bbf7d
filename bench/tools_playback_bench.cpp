// The playback view on llvmpipe in an EGL surfaceless context, one event at a time: its tick with
// its frame (step, progress, display refresh, the window's middle of the canvas drawn) against
// Doc_Play_Step, Doc_RefreshDisplay and Doc_DisplayRect called directly on a second playback of
// the same document. The two run interleaved, event by event, in one program, so that they share
// the machine's load; the figures are medians and p95 over every event of the log (about 2,000).
// Also worth a run with LP_NUM_THREADS=2 taskset -c 0,1.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BrushPackageFile.h"
#include "Director.h"
#include "EglWindow.h"
#include "GLView.h"
#include "PeerProgram.h"
#include "PlayView.h"
#include "Scene.h"
#include "ShortForm.h"
#include "TempDir.h"
#include "ToolHost.h"
#include "docapi.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1200, kHeight = 800;
// As the playback benchmark's points document: strokes of 200 points along a wave.
const int kStrokes = bench::inFull(10), kPoints = bench::inFull(200, 20);

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct TemporaryHost : tools::ToolHost {
  std::string folder;
  std::string getTemporaryDirectory() override { return folder; }
};

struct Setup {
  test::TempDir dir;
  test::EglWindow window{kWidth, kHeight};
  bool package = Doc_BrushEngine_Init(test::WriteBrushPackage(dir / "brushes.dat", "round.bru",
                                                              "opaque 1\nopaque_multiply 1\nhardness 0.9\n"
                                                              "dabs_per_actual_radius 2\nradius_logarithmic 2.3\n")
                                          .c_str()) == 1;
  std::string document = (dir / "points.skdb").string();
  TemporaryHost host;

  Setup() {
    host.folder = (dir / "").string();
    host.folder.pop_back();
    tools::ToolHost::install(&host);
    window.bind();
    CANVAS_HANDLE canvas = Doc_CreateWithSize(document.c_str(), nullptr, -1024, -1024, 2048, 2048, 2048, 2048);
    CR_HBRUSH brush = Doc_Brush_CreateFromPackage(canvas, "round.bru");
    for (int s = 0; s < kStrokes; ++s) {
      Doc_BeginOneStroke(canvas);
      for (int i = 0; i < kPoints; ++i)
        Doc_StrokeTo(canvas, brush, 0x3366cc + s, -450 + i * 4, -450 + 80 * s + int(20 * std::sin(i * 0.1)), 1.0f,
                     0.01f);
      Doc_EndOneStroke(canvas);
    }
    Doc_Brush_Destroy(canvas, brush);
    Doc_Flush(canvas);
    Doc_Destroy(canvas);
  }
  ~Setup() { tools::ToolHost::install(nullptr); }
};

Setup& setup() {
  static Setup s;
  return s;
}

struct Stage {
  scene::GLView view;
  scene::Director& director = scene::Director::shared();
  scene::Scene* root = nullptr;
  double now = 0;
  Stage() {
    view.setFrameSize(kWidth, kHeight);
    director.setOpenGLView(&view);
    director.setClock([this] { return now; });
    root = scene::Scene::create();
    director.runWithScene(root);
    director.mainLoop();
  }
  ~Stage() {
    director.purge();
    director.setOpenGLView(nullptr);
    director.setClock(nullptr);
  }
};

void BM_PlayViewFrameAgainstDirectCalls(benchmark::State& state) {
  Setup& s = setup();
  if (!s.package) {
    state.SkipWithError("the brush package did not open");
    return;
  }
  s.window.bind();
  std::vector<double> view, direct;
  int events = 0;
  for (auto _ : state) {
    Stage stage;
    PlayView* playView = PlayView::create(s.document, -450, -450, 800, 800);
    if (!playView || !playView->handle()) {
      state.SkipWithError("no playback view");
      return;
    }
    playView->setContentSize({kWidth, kHeight});
    stage.root->addChild(playView);
    const std::string scratch = (s.dir / "direct.skdb").string();
    std::remove(scratch.c_str());
    PLAYBACK_HANDLE peer =
        Doc_Play_CreateWithRect(scratch.c_str(), s.document.c_str(), nullptr, -1024, -1024, 2048, 2048);
    events = playView->eventCount();
    const float a = (2048 - kWidth) / 2.0f, b = (2048 - kHeight) / 2.0f;
    glFinish();
    bool viewDone = false, peerDone = false;
    while (!viewDone || !peerDone) {
      if (!viewDone) {
        // One director frame of 1/30 s: the scheduler ticks the view, then the scene draws.
        const int before = playView->currentEvent();
        const auto start = Clock::now();
        stage.now += 1.0 / 30;
        stage.director.mainLoop();
        glFinish();
        view.push_back(secondsSince(start));
        viewDone = playView->progress() >= 1 || playView->currentEvent() == before;
      }
      if (!peerDone) {
        const auto start = Clock::now();
        peerDone = Doc_Play_Step(peer, 1) < 0;
        Doc_RefreshDisplay(peer);
        Doc_DisplayRect(peer, a, b, a + kWidth, b + kHeight, 0, 0, kWidth, kHeight);
        glFinish();
        direct.push_back(secondsSince(start));
      }
    }
    Doc_Play_Destroy(peer);
    std::remove(scratch.c_str());
    stage.root->removeChild(playView, true);
  }
  const double viewMedian = bench::median(view), directMedian = bench::median(direct);
  state.counters["events"] = events;
  state.counters["view_median_us"] = 1e6 * viewMedian;
  state.counters["direct_median_us"] = 1e6 * directMedian;
  state.counters["view_over_direct"] = viewMedian / directMedian;
  state.counters["view_p95_us"] = 1e6 * bench::percentile(view, 0.95);
  state.counters["direct_p95_us"] = 1e6 * bench::percentile(direct, 0.95);
  state.counters["cores"] = bench::usableCores();
  state.counters["load1"] = bench::loadAverage();
}
BENCHMARK(BM_PlayViewFrameAgainstDirectCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
