// The focus plug-in's loop as the user feels it, in the real program on the display (`make bench`
// starts a virtual one when there is none): the benchmark photo imported, then foreground strokes
// on the subject, each waited out, timed from the mouse release to the cut-out shown, to the
// preview blur shown and to the full blur shown.
//
// Peer in the same run: the stages behind the preview timed alone, each started by itself on an
// idle worker (the scribble cut, the working-size regions, the preview blur), from the engine's
// job hooks, with the worker's processor time in the cut. Release to preview should stay within
// 1.2 x their sum + 0.1 s. Medians, with the load average.
//
//   plugin_loop_bench [benchmark flags] [--strokes=N]    (default 10; the stages alone N / 2 times,
//   at least 3, or N times when N is below 3)
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <unistd.h>
#include <mutex>
#include <string>
#include <vector>

#include "AppController.h"
#include "BlurFixture.h"
#include "DocumentGlScope.h"
#include "ImageEncoder.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "ScribbleView.h"
#include "ShowImageView.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "docapi.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1472, kH = 1104;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The benchmark photo (checks with noise, a bright band over the top quarter) with its subject
// made visible: a striped disc of a quarter of the height, soft-edged as the fixture's matte.
void writeBenchPhoto(const std::string& path) {
  const test::BlurFixture f = test::makeBenchBlurFixture(kW, kH);
  imageio::Image image{kW, kH, f.background};
  const double cx = kW / 2.0, cy = kH / 2.0, r = kH / 4.0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double a = test::discAlpha(cx, cy, r, 8.0, x, y) / 255.0;
      const bool stripe = ((y + 18) / 36) % 2 == 0;
      const int subject[3] = {stripe ? 210 : 60, stripe ? 50 : 60, stripe ? 50 : 190};
      std::uint8_t* p = &image.rgba[(std::size_t(y) * kW + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::lround(p[c] * (1 - a) + subject[c] * a));
    }
  std::vector<std::uint8_t> bytes;
  if (!imageio::encodeImage(image, "png", bytes)) std::abort();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The processor time of the calling thread, in seconds.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The jobs the worker ran, with their spans and the worker thread's processor time in them: on a
// loaded machine the wall span grows with the load, the processor time far less.
class JobClock {
 public:
  struct Span {
    int code;
    Clock::time_point start, end;
    double cpu = 0;
  };
  ScribbleEngine::JobHooks hooks() {
    return {[this](int code, std::uint64_t) {
              std::lock_guard lock(m_mutex);
              m_open[code] = Clock::now();
              m_openCpu[code] = threadCpuSeconds();
            },
            [this](int code, std::uint64_t) {
              std::lock_guard lock(m_mutex);
              m_spans.push_back({code, m_open[code], Clock::now(), threadCpuSeconds() - m_openCpu[code]});
            }};
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_spans.clear();
  }
  // The span of the first job of code run since clear(); 0 when none ran.
  double first(int code) {
    std::lock_guard lock(m_mutex);
    for (const Span& s : m_spans)
      if (s.code == code) return seconds(s.end - s.start);
    return 0;
  }
  // The worker's processor time in that job; 0 when none ran.
  double firstCpu(int code) {
    std::lock_guard lock(m_mutex);
    for (const Span& s : m_spans)
      if (s.code == code) return s.cpu;
    return 0;
  }

 private:
  std::mutex m_mutex;
  Clock::time_point m_open[16];
  double m_openCpu[16] = {};
  std::vector<Span> m_spans;
};

// The launched program and its plug-in views.
struct Program {
  std::unique_ptr<AppController> controller;
  ImageMattingView* main = nullptr;
  ShowImageView* result = nullptr;
  ScribbleView* scribble = nullptr;
  JobClock jobs;

  // Idle: nothing computed and nothing parked for half a second.
  bool idle(int timeoutMs = 300000) {
    QElapsedTimer clock, quiet;
    clock.start();
    quiet.start();
    while (clock.elapsed() < timeoutMs) {
      QTest::qWait(10);
      if (!scribble->isEndThreadStatus()) quiet.restart();
      if (quiet.elapsed() > 500) return true;
    }
    return false;
  }

  QPoint at(double px, double py) const {
    int x = 0, y = 0, w = 0, h = 0;
    {
      DocumentGlScope scope;
      Doc_GetBoundRect(static_cast<CANVAS_HANDLE>(main->skContext()), scribble->engine().photo().imageLayerID, &x, &y,
                       &w, &h);
    }
    const FocusPoint window = scribble->engine().convertCanvasViewToNSViewPoint({x + px + 0.5, y + py + 0.5});
    return scribble->mapFrom(main, QPoint(int(std::floor(window.x)), int(std::floor(main->height() - window.y))));
  }

  // A foreground stroke across the subject; returns the moment of the release.
  Clock::time_point stroke(int index) {
    main->button(201)->click();
    const double angle = index * 0.6;
    const QPointF centre(kW / 2.0, kH / 2.0), reach(std::cos(angle) * kH / 6, std::sin(angle) * kH / 6);
    const QPointF from = centre - reach, to = centre + reach;
    QTest::mousePress(scribble, Qt::LeftButton, {}, at(from.x(), from.y()));
    for (int i = 1; i <= 16; ++i) {
      const QPointF p = from + (to - from) * (i / 16.0);
      QTest::mouseMove(scribble, at(p.x(), p.y()));
    }
    const QPoint end = at(to.x(), to.y());
    const Clock::time_point released = Clock::now();
    QTest::mouseRelease(scribble, Qt::LeftButton, {}, end);
    return released;
  }
};

Program* g_program = nullptr;
int g_strokes = 10;

struct LoopFigures {
  std::vector<double> cutOut, preview, full;
};
LoopFigures g_loop;

void BM_ReleaseToResult(benchmark::State& state) {
  Program& p = *g_program;
  int index = 0;
  for (auto _ : state) {
    p.idle();
    const qint64 cutKey0 = p.result->displayedForeground().cacheKey();
    const SharedFocusImage cut0 = p.result->cutOut();
    const qint64 backKey0 = p.result->displayedBackground().cacheKey();
    const Clock::time_point released = p.stroke(index++);
    double cut = 0, preview = 0, full = 0;
    qint64 backKey = backKey0;
    int backgrounds = 0;
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 300000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      const Clock::time_point now = Clock::now();
      if (cut == 0 && p.result->cutOut() != cut0) cut = seconds(now - released);
      if (p.result->displayedBackground().cacheKey() != backKey) {
        backKey = p.result->displayedBackground().cacheKey();
        (++backgrounds == 1 ? preview : full) = seconds(now - released);
      }
      if (full > 0 || (preview > 0 && p.scribble->isEndThreadStatus())) break;
      (void)cutKey0;
    }
    p.idle();
    state.SetIterationTime(preview);
    g_loop.cutOut.push_back(cut);
    g_loop.preview.push_back(preview);
    g_loop.full.push_back(full);
  }
  state.counters["cutout_median_s"] = median(g_loop.cutOut);
  state.counters["preview_median_s"] = median(g_loop.preview);
  state.counters["full_median_s"] = median(g_loop.full);
}

struct StageFigures {
  std::vector<double> cut, regions, preview, cutCpu;
};
StageFigures g_stages;

void BM_StagesAlone(benchmark::State& state) {
  Program& p = *g_program;
  for (auto _ : state) {
    // Each stage by itself on an idle worker; its follow-ups run after it and are waited out.
    p.idle();
    p.jobs.clear();
    p.scribble->grabCutWithScribble();
    p.idle();
    const double cut = p.jobs.first(kCutOutOneCutScribble);
    g_stages.cutCpu.push_back(p.jobs.firstCpu(kCutOutOneCutScribble));
    p.jobs.clear();
    p.scribble->engine().pushCutOutAction(kCutOutWatershedSmall);
    p.idle();
    const double regions = p.jobs.first(kCutOutWatershedSmall);
    p.jobs.clear();
    p.scribble->engine().pushCutOutAction(kCutOutBlurSmall);
    p.idle();
    const double preview = p.jobs.first(kCutOutBlurSmall);
    state.SetIterationTime(cut + regions + preview);
    g_stages.cut.push_back(cut);
    g_stages.regions.push_back(regions);
    g_stages.preview.push_back(preview);
  }
  state.counters["cut_median_s"] = median(g_stages.cut);
  state.counters["regions_median_s"] = median(g_stages.regions);
  state.counters["preview_median_s"] = median(g_stages.preview);
  state.counters["cut_cpu_median_s"] = median(g_stages.cutCpu);
}

int optionValue(int& argc, char** argv, const char* name, int fallback) {
  const std::size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
      const int value = std::atoi(argv[i] + length + 1);
      for (int j = i; j < argc - 1; ++j) argv[j] = argv[j + 1];
      --argc;
      return value;
    }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  // Settings, Documents, Caches and the runtime folder (a start sweeps working folders left there)
  // of a throwaway home; no tutorial, no rate prompt.
  static test::TempDir home;
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    setenv(var, home.path().c_str(), 1);
  }
  g_strokes = std::max(1, optionValue(argc, argv, "--strokes", 10));

  // As main does: the web view's sandbox refuses to start as root.
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QCoreApplication::setApplicationName(QStringLiteral("Tamlivo"));
  QCoreApplication::setOrganizationName(QStringLiteral("Tamlivo"));
  QSettings().setValue("hideHelpWindow", true);

  Program program;
  program.controller = startTamlivo(app, {}, ImageMatting_GetModule);
  if (!program.controller || !QTest::qWaitFor([&] { return program.controller->isLaunched(); }, 20000)) {
    std::fprintf(stderr, "plugin_loop_bench: the program did not start\n");
    return 1;
  }
  const bool up = QTest::qWaitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if ((program.main = qobject_cast<ImageMattingView*>(w))) return program.main->showImageView() != nullptr;
    return false;
  }, 20000);
  if (!up || !program.main->scribbleView()) {
    std::fprintf(stderr, "plugin_loop_bench: the plug-in's views did not come up\n");
    return 1;
  }
  program.result = program.main->showImageView();
  program.scribble = program.main->scribbleView();
  program.scribble->engine().setJobHooks(program.jobs.hooks());

  const std::string photo = (home.path() / "loop-photo.png").string();
  writeBenchPhoto(photo);
  // Into the laid-out view, as a user's import is: fitted, with the marker over the photo.
  if (!QTest::qWaitFor([&] { return program.scribble->isVisible() && !program.scribble->size().isEmpty(); }, 20000)) {
    std::fprintf(stderr, "plugin_loop_bench: the scribble view was not laid out\n");
    return 1;
  }
  // The import decodes on a thread of its own: its end, then the first cut's chain, is waited out.
  program.main->dealOpenImage(QByteArray::fromStdString(photo));
  const bool ended = QTest::qWaitFor([&] { return !program.main->isImporting(); }, 300000);
  if (!ended || program.scribble->engine().photo().width != kW || !program.idle()) {
    std::fprintf(stderr, "plugin_loop_bench: the photo was not imported at %d x %d\n", kW, kH);
    return 1;
  }
  // A marker off the photo cuts a strip of its edge, not the subject: other work than a user's cut.
  {
    DocumentGlScope scope;
    const FocusRect cut = program.scribble->engine().getGrabCutWithRect();
    if (cut.x < 0 || cut.y < 0 || cut.x + cut.width > kW || cut.y + cut.height > kH) {
      std::fprintf(stderr, "plugin_loop_bench: the marker does not lie over the photo\n");
      return 1;
    }
  }
  g_program = &program;

  benchmark::AddCustomContext("load average", loadAverage());
  benchmark::RegisterBenchmark("BM_ReleaseToResult", BM_ReleaseToResult)
      ->Iterations(g_strokes)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_StagesAlone", BM_StagesAlone)
      ->Iterations(g_strokes < 3 ? g_strokes : std::max(3, g_strokes / 2))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const double stages = median(g_stages.cut) + median(g_stages.regions) + median(g_stages.preview);
  const double preview = median(g_loop.preview);
  std::printf("\nfocus loop, medians of %zu strokes (load average %s)\n", g_loop.preview.size(), loadAverage().c_str());
  std::printf("  release -> cut-out shown   %.3f s\n", median(g_loop.cutOut));
  std::printf("  release -> preview shown   %.3f s\n", preview);
  std::printf("  release -> full blur shown %.3f s\n", median(g_loop.full));
  std::printf("  stages alone: cut %.3f s + regions %.3f s + preview pass %.3f s = %.3f s\n", median(g_stages.cut),
              median(g_stages.regions), median(g_stages.preview), stages);
  std::printf("  release -> preview within 1.2 x stages + 0.1 s (%.3f s): %s\n", 1.2 * stages + 0.1,
              preview <= 1.2 * stages + 0.1 ? "yes" : "no");

  program.controller->shutdown();
  return 0;
}
