// What a window left alone costs, and how soon an input shows: the real program with the focus
// plug-in on the display (`make bench` starts a virtual one when there is none), each round a
// fresh child process of this program, the tutorial closed by its setting.
// - Idle: with the benchmark photo imported, and without a photo, the whole process's CPU time
//   (every thread, the GL rasteriser's included) per second of wall time over a span once the
//   window has settled, in percent of one core.
// - Input to frame, with the photo: from a scribble step, a zoom step, a pan step (right drag)
//   and the start of a canvas refresh (its loaders' cells arriving) to the first frame the
//   painting view swaps that shows it; the frame loop ticks every 1/30 s, so one tick and the
//   paint is the bound.
// Peer in the same run: the same program with a frame drawn at every tick, as a loop that does
// not know whether anything changed draws them (a scene action that never ends keeps each frame
// due). With --baseline=PATH another build of the program (say main's) is run too, alternating
// with this build's program: its idle CPU from /proc after the same settling, for a before/after
// of the two builds. Medians, with the load average.
//
//   idle_window_bench [benchmark flags] [--seconds=N] [--baseline=PATH]   (default span 10 s)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppController.h"
#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "DocumentGlScope.h"
#include "DrawView.h"
#include "EventLoopSpin.h"
#include "EveryFrameDue.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "MainView.h"
#include "PeerProgram.h"
#include "ScribbleView.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "docapi.h"

namespace {

constexpr int kWaitMs = 60000;
int g_seconds = 10;
std::string g_photo;

using bench::spin;
using bench::spinUntil;

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The worker has had nothing to do and nothing parked for half a second.
void waitForWorkerIdle(const ScribbleView* scribble) {
  QElapsedTimer quiet;
  quiet.start();
  spinUntil([&] {
    if (!scribble->isEndThreadStatus()) quiet.restart();
    return quiet.elapsed() > 500;
  }, kWaitMs * 3);
}

// The benchmark photo: checks under a band of sky, a striped disc in the middle; 1600 x 1200.
void writePhoto(const std::string& path) {
  QImage image(1600, 1200, QImage::Format_RGB32);
  QPainter painter(&image);
  for (int y = 0; y < 1200; y += 8)
    for (int x = 0; x < 1600; x += 8)
      painter.fillRect(x, y, 8, 8, (x + y) / 8 % 2 ? QColor(50, 90, 50) : QColor(150, 120, 70));
  painter.fillRect(0, 0, 1600, 300, QColor(236, 240, 250));
  for (int stripe = 0; stripe < 16; ++stripe) {
    painter.setBrush(stripe % 2 ? QColor(210, 50, 50) : QColor(60, 60, 190));
    painter.setPen(Qt::NoPen);
    painter.drawChord(QRect(500, 300, 600, 600), 16 * (180 - stripe * 360 / 32), 16 * 360 / 32);
  }
  painter.end();
  if (!image.save(QString::fromStdString(path))) std::abort();
}

// ---- the child: the program in this process ----------------------------------------------------

// Milliseconds from an input to the composition of the first frame the painting view draws after
// it that passes `shows`, and the loop's ticks from the input to then; -1 ms when none came in
// time. (The window is composed for its other widgets too: a composition without a new frame of
// the painting view does not count.)
struct Shown {
  double ms = -1;
  double ticks = -1;
};

Shown toFrame(CIEAGLView* view, const std::function<void()>& input, const std::function<bool()>& shows,
              int limitMs = 5000) {
  Shown shown;
  QElapsedTimer clock;
  const quint64 ticks = view->tickCount(), frames = view->frameCount();
  const auto connection = QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] {
    if (shown.ms >= 0 || view->frameCount() == frames || !shows()) return;
    shown.ms = double(clock.nsecsElapsed()) / 1e6;
    shown.ticks = double(view->tickCount() - ticks);
  });
  clock.start();
  input();
  spinUntil([&] { return shown.ms >= 0; }, limitMs);
  QObject::disconnect(connection);
  return shown;
}

Shown toNextFrame(CIEAGLView* view, const std::function<void()>& input) {
  return toFrame(view, input, [] { return true; });
}

// Prints "cpu P" (percent of one core) and "fps F"; with the photo, "latency KIND MS TICKS" lines.
int runChild(int argc, char** argv, bool photo, bool everyFrame) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QByteArrayList files = photo ? QByteArrayList{QByteArray::fromStdString(g_photo)} : QByteArrayList{};
  std::unique_ptr<AppController> controller = startTamlivo(app, files, ImageMatting_GetModule);
  if (!controller || !spinUntil([&] { return controller->isLaunched(); }, kWaitMs)) return 1;
  CIEAGLView* view = controller->glView();
  ImageMattingView* main = nullptr;
  if (!spinUntil([&] { return (main = view->findChild<ImageMattingView*>()) && main->scribbleView(); }, kWaitMs))
    return 1;
  ScribbleView* scribble = main->scribbleView();
  if (photo) {
    if (!spinUntil([&] { return scribble->engine().photo().width > 0; }, kWaitMs)) return 1;
    waitForWorkerIdle(scribble);
  }
  if (everyFrame) bench::keepEveryFrameDue(controller->appDelegate()->mainView());
  spin(2000);

  const double cpu0 = processCpuSeconds();
  const quint64 frames0 = view->frameCount();
  QElapsedTimer span;
  span.start();
  spin(g_seconds * 1000);
  const double wall = double(span.nsecsElapsed()) / 1e9;
  std::printf("cpu %.3f\nfps %.3f\n", (processCpuSeconds() - cpu0) / wall * 100,
              double(view->frameCount() - frames0) / wall);

  if (photo) {
    const auto report = [](const char* kind, const Shown& shown) {
      std::printf("latency %s %.3f %.0f\n", kind, shown.ms, shown.ticks);
    };
    const auto photoPoint = [&](double px, double py) {
      int x = 0, y = 0, w = 0, h = 0;
      {
        DocumentGlScope scope;
        Doc_GetBoundRect(static_cast<CANVAS_HANDLE>(main->skContext()), scribble->engine().photo().imageLayerID, &x,
                         &y, &w, &h);
      }
      const FocusPoint window = scribble->engine().convertCanvasViewToNSViewPoint({x + px * w, y + py * h});
      return scribble->mapFrom(main, QPoint(int(window.x), int(main->height() - window.y)));
    };
    // A scribble across the disc, each step waited for; then the worker's cut is waited out.
    main->button(201)->click();
    const QPoint from = photoPoint(0.40, 0.50);
    QTest::mousePress(scribble, Qt::LeftButton, {}, from);
    spin(100);
    for (int i = 1; i <= 8; ++i) {
      const QPoint to = photoPoint(0.40 + 0.02 * i, 0.50 + 0.01 * i);
      report("stroke", toNextFrame(view, [&] { QTest::mouseMove(scribble, to); }));
      spin(37);
    }
    QTest::mouseRelease(scribble, Qt::LeftButton, {}, photoPoint(0.56, 0.58));
    waitForWorkerIdle(scribble);
    // Zoom steps from the menu, in and out.
    QAction* zoomIn = nullptr;
    QAction* zoomOut = nullptr;
    for (QAction* action : main->menuActions()) {
      if (action->text() == "Zoom In") zoomIn = action;
      if (action->text() == "Zoom Out") zoomOut = action;
    }
    for (int i = 0; i < 6 && zoomIn && zoomOut; ++i) {
      report("zoom", toNextFrame(view, [&] { (i % 2 ? zoomOut : zoomIn)->trigger(); }));
      spin(300);
    }
    // A right drag over the photo pans the painting beneath.
    const QPoint start = photoPoint(0.5, 0.5);
    QTest::mousePress(scribble, Qt::RightButton, {}, start);
    for (int i = 1; i <= 6; ++i) {
      report("pan", toNextFrame(view, [&] { QTest::mouseMove(scribble, start + QPoint(6 * i, 3 * i)); }));
      spin(37);
    }
    QTest::mouseRelease(scribble, Qt::RightButton, {}, start + QPoint(36, 18));
    spin(500);
    // A refresh of every layer: the frame that shows it finished, after the loaders' cells.
    const CANVAS_HANDLE canvas = controller->appDelegate()->mainView()->drawView()->canvas();
    for (int i = 0; i < 6; ++i) {
      const auto refresh = [&] {
        DocumentGlScope scope;
        Doc_RefreshLayers(canvas);
      };
      report("refresh", toFrame(view, refresh, [&] { return Doc_IsRefreshing(canvas) == 0; }, 10000));
      spin(300);
    }
  }
  std::fflush(stdout);
  controller->shutdown();
  return 0;
}

// ---- the parent ---------------------------------------------------------------------------------

struct ChildFigures {
  double cpu = -1, fps = -1;
  std::map<std::string, std::vector<double>> latencyMs, latencyTicks;
};

ChildFigures runChildProcess(bool photo, bool everyFrame) {
  QProcess child;
  child.setProgram(QStringLiteral("/proc/self/exe"));
  child.setArguments({QStringLiteral("--child"), photo ? QStringLiteral("photo") : QStringLiteral("empty"),
                      everyFrame ? QStringLiteral("every-frame") : QStringLiteral("due")});
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start();
  if (!child.waitForFinished(kWaitMs * 6 + g_seconds * 1000)) child.kill();
  ChildFigures figures;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() == 2 && words[0] == "cpu") figures.cpu = words[1].toDouble();
    if (words.size() == 2 && words[0] == "fps") figures.fps = words[1].toDouble();
    if (words.size() == 4 && words[0] == "latency" && words[2].toDouble() >= 0) {
      figures.latencyMs[words[1].toStdString()].push_back(words[2].toDouble());
      figures.latencyTicks[words[1].toStdString()].push_back(words[3].toDouble());
    }
  }
  return figures;
}

// Idle: the span is the iteration's time; the CPU share and the frame rate are its counters.
void idle(benchmark::State& state, bool photo, bool everyFrame) {
  for (auto _ : state) {
    const ChildFigures figures = runChildProcess(photo, everyFrame);
    if (figures.cpu < 0) {
      state.SkipWithError("the program did not settle");
      return;
    }
    state.SetIterationTime(g_seconds);
    state.counters["cpu_percent_of_a_core"] = figures.cpu;
    state.counters["frames_per_s"] = figures.fps;
    if (!photo) continue;
    for (const auto& [kind, values] : figures.latencyMs) {
      state.counters[kind + "_to_frame_ms"] = bench::median(values);
      state.counters[kind + "_ticks"] = bench::median(figures.latencyTicks.at(kind));
    }
  }
}

void BM_IdleWithPhoto(benchmark::State& state) { idle(state, true, false); }
void BM_IdleWithPhotoPeerEveryFrame(benchmark::State& state) { idle(state, true, true); }
void BM_IdleWithoutPhoto(benchmark::State& state) { idle(state, false, false); }
void BM_IdleWithoutPhotoPeerEveryFrame(benchmark::State& state) { idle(state, false, true); }
BENCHMARK(BM_IdleWithPhoto)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWithPhotoPeerEveryFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWithoutPhoto)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWithoutPhotoPeerEveryFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// ---- another build of the program against this one -------------------------------------------

// Clock ticks of CPU time of a process, all its threads, from /proc.
double cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  std::size_t at = close + 2;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    fields.push_back(text.substr(at, space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
  return fields.size() > 12 ? std::stod(fields[11]) + std::stod(fields[12]) : -1;
}

// The program started with the photo (or none), settled for `settleS`, then measured; percent of
// one core, or -1.
double programIdle(const std::string& program, bool photo, int settleS) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    if (photo) {
      execl(program.c_str(), program.c_str(), g_photo.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  if (pid < 0) return -1;
  ::sleep(unsigned(settleS));
  const double hz = double(sysconf(_SC_CLK_TCK));
  const double before = cpuTicks(pid);
  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  ::sleep(unsigned(g_seconds));
  const double after = cpuTicks(pid);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double wall = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
  return before < 0 || after < 0 ? -1 : (after - before) / hz / wall * 100;
}

void compareBuilds(const std::string& baseline, int rounds) {
  const std::string current = TAMLIVO_EXECUTABLE;
  std::vector<double> figures[2][2];  // [build][photo]
  for (int round = 0; round < rounds; ++round)
    for (int photo = 1; photo >= 0; --photo)
      for (int build = 0; build < 2; ++build) {
        // The first round's order alternates with the next: neither build always goes first.
        const int which = (build + round) % 2;
        figures[which][photo].push_back(programIdle(which ? baseline : current, photo, 20));
      }
  std::printf("\nidle CPU of the builds, %% of one core, medians of %d spans of %d s after 20 s (load average %.2f)\n",
              rounds, g_seconds, bench::loadAverage());
  for (int photo = 1; photo >= 0; --photo) {
    std::printf("  %-13s this build %7.2f   baseline %7.2f\n", photo ? "with photo" : "without photo",
                bench::median(figures[0][photo]), bench::median(figures[1][photo]));
  }
}

int optionValue(int& argc, char** argv, const char* name, std::string* value) {
  const std::size_t n = std::strlen(name);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
      *value = argv[i] + n + 1;
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
    const char* seconds = std::getenv("IDLE_BENCH_SECONDS");
    const char* photo = std::getenv("IDLE_BENCH_PHOTO");
    g_seconds = seconds ? std::max(1, std::atoi(seconds)) : 10;
    g_photo = photo ? photo : "";
    return runChild(argc, argv, std::strcmp(argv[2], "photo") == 0, std::strcmp(argv[3], "every-frame") == 0);
  }
  // Settings, Documents, Caches and the runtime folder of a throwaway home, inherited by the
  // children and the builds compared; the photo in it.
  static test::TempDir home;
  g_photo = (home.path() / "idle-photo.png").string();
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    setenv(var, home.path().c_str(), 1);
  }
  std::string seconds, baseline;
  if (optionValue(argc, argv, "--seconds", &seconds)) g_seconds = std::max(1, std::atoi(seconds.c_str()));
  optionValue(argc, argv, "--baseline", &baseline);
  setenv("IDLE_BENCH_SECONDS", std::to_string(g_seconds).c_str(), 1);
  setenv("IDLE_BENCH_PHOTO", g_photo.c_str(), 1);

  QCoreApplication app(argc, argv);
  setTamlivoIdentity();
  QSettings().setValue("hideHelpWindow", true);
  QSettings().sync();
  writePhoto(g_photo);
  benchmark::AddCustomContext("load average at start", std::to_string(bench::loadAverage()));

  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true", repetitions = "--benchmark_repetitions=3";
  args.insert(args.begin() + 1, {interleave.data(), repetitions.data()});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!baseline.empty()) compareBuilds(baseline, 3);
  std::printf("load average at end %.2f\n", bench::loadAverage());
  return 0;
}
