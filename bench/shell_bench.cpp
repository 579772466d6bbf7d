// The shell against bare Qt peers in the same run, on llvmpipe:
// - a post to 10 observers of the window notification centre against ten direct std::function
//   calls (Google Benchmark, interleaved repetitions);
// - the frame cadence over a measured span of the launched program (empty main view), with and
//   without a modal dialog running, against a bare QOpenGLWidget clearing on the same 33 ms
//   timer in a window of the same size, and the painting view's paintGL p95;
// - process start to the main view's first frame against a bare Qt GL window's first frame, each
//   a fresh child process of this program.
// Window figures alternate shell and bare, round by round; medians with the load average.
//
// The painting view's documents: shell_document_bench.cpp.
//
// The loop draws only frames that show something new: the cadences keep a frame due at every
// tick (bench/EveryFrameDue.h) and measure the frames drawn.
//
//   shell_bench [benchmark flags] [--rounds=N] [--seconds=S] [--cadence-seconds=S]
//   (default 3 rounds of 10 s; the document cadence 3 spans of 5 s; 0 leaves a figure out)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMainWindow>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AppController.h"
#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "EveryFrameDue.h"
#include "ShellDocumentBench.h"
#include "ShortForm.h"
#include "StartTamlivo.h"
#include "TempDir.h"
#include "WindowNotificationCenter.h"

namespace {

// ---- the window notification centre ------------------------------------------------------------

constexpr int kObservers = 10;

void BM_WindowCentrePost(benchmark::State& state) {
  WindowNotificationCenter center;
  int targets[kObservers + 20];
  long sink = 0;
  // Other names beside, as the program and the plug-in register them.
  for (int i = 0; i < 20; ++i)
    center.addObserver(&targets[kObservers + i], "other" + std::to_string(i), [](const QVariant&) {});
  for (int i = 0; i < kObservers; ++i)
    center.addObserver(&targets[i], "refreshInfoStatus", [&sink](const QVariant&) { ++sink; });
  const QVariant payload(QStringLiteral("Processing"));
  for (auto _ : state) center.post("refreshInfoStatus", payload);
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_WindowCentrePost);

void BM_DirectFunctionCalls(benchmark::State& state) {
  long sink = 0;
  std::vector<std::function<void(const QVariant&)>> calls(kObservers, [&sink](const QVariant&) { ++sink; });
  const QVariant payload(QStringLiteral("Processing"));
  for (auto _ : state) {
    for (const auto& call : calls) call(payload);
  }
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_DirectFunctionCalls);

// ---- windows -------------------------------------------------------------------------------

// The peer: clears on the shell's timer, nothing else.
class BareGLWidget : public QOpenGLWidget, protected QOpenGLFunctions {
 public:
  BareGLWidget() {
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_timer.start(CIEAGLView::kFrameIntervalMs);
  }

 protected:
  void initializeGL() override { initializeOpenGLFunctions(); }
  void paintGL() override {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

 private:
  QTimer m_timer;
};

std::unique_ptr<QMainWindow> bareWindow() {
  auto window = std::make_unique<QMainWindow>();
  window->setCentralWidget(new BareGLWidget);
  window->setGeometry(AppController::mainWindowFrame(QGuiApplication::primaryScreen()->availableGeometry()));
  window->show();
  return window;
}

void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop for ms, plainly or inside a modal dialog's exec.
void runFor(int ms, bool modal, QWidget* parent) {
  if (!modal) return spin(ms);
  QDialog dialog(parent);
  dialog.resize(300, 150);
  QTimer::singleShot(ms, &dialog, &QDialog::accept);
  dialog.exec();
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

// The cadence is measured once the window has swapped its first few frames; false when they do not
// come.
bool framesFlowing(QOpenGLWidget* view) {
  int swapped = 0;
  const auto connection = QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] { ++swapped; });
  QElapsedTimer waited;
  waited.start();
  while (swapped < 3 && waited.elapsed() < 20000) spin(5);
  QObject::disconnect(connection);
  return swapped >= 3;
}

struct Cadence {
  double fps = 0;
  double paintP95Ms = 0;
};

Cadence shellCadence(QApplication& app, int ms, bool modal) {
  Cadence result;
  auto controller = startTamlivo(app, {}, {});
  if (!controller) return result;
  QElapsedTimer waited;
  waited.start();
  while (!controller->isLaunched() && waited.elapsed() < 20000) spin(20);
  CIEAGLView* view = controller->glView();
  if (controller->appDelegate()) bench::keepEveryFrameDue(controller->appDelegate()->mainView());
  if (!framesFlowing(view)) return result;
  std::vector<double> paints;
  const auto connection =
      QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] { paints.push_back(view->lastPaintSeconds() * 1000); });
  QElapsedTimer span;
  span.start();
  runFor(ms, modal, controller->window());
  result.fps = double(paints.size()) * 1000 / double(span.elapsed());
  result.paintP95Ms = percentile(paints, 0.95);
  QObject::disconnect(connection);
  controller->shutdown();
  return result;
}

double bareCadence(int ms, bool modal) {
  auto window = bareWindow();
  int frames = 0;
  auto* widget = static_cast<QOpenGLWidget*>(window->centralWidget());
  if (!framesFlowing(widget)) return 0;
  QObject::connect(widget, &QOpenGLWidget::frameSwapped, [&] { ++frames; });
  QElapsedTimer span;
  span.start();
  runFor(ms, modal, window.get());
  return double(frames) * 1000 / double(span.elapsed());
}

// Seconds from starting a child of this program to its first frame line.
double firstFrameSeconds(const char* mode) {
  QProcess child;
  child.setProgram(QStringLiteral("/proc/self/exe"));
  child.setArguments({QStringLiteral("--child"), QString::fromLatin1(mode)});
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  child.start();
  QByteArray out;
  while (!out.contains("frame") && child.waitForReadyRead(30000)) out += child.readAllStandardOutput();
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  if (!child.waitForFinished(10000)) child.kill();
  return out.contains("frame") ? seconds : -1;
}

// A child: starts the shell or the bare window and prints "frame" at the first frame that shows
// the scene (for the shell: the first frame drawn once it has launched).
int runChild(int argc, char** argv, const char* mode) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  auto announce = [] {
    std::printf("frame\n");
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  };
  std::unique_ptr<AppController> controller;
  std::unique_ptr<QMainWindow> bare;
  if (std::strcmp(mode, "shell") == 0) {
    controller = startTamlivo(app, {}, {});
    if (!controller) return 1;
    CIEAGLView* view = controller->glView();
    QObject::connect(view, &QOpenGLWidget::frameSwapped, [&, view] {
      static bool done = false;
      if (!done && controller->isLaunched() && view->frameCount() > 0 && controller->appDelegate()) {
        done = true;
        announce();
      }
    });
  } else {
    bare = bareWindow();
    QObject::connect(static_cast<QOpenGLWidget*>(bare->centralWidget()), &QOpenGLWidget::frameSwapped, [&] {
      static bool done = false;
      if (!done) {
        done = true;
        announce();
      }
    });
  }
  return app.exec();
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

int optionValue(int& argc, char** argv, const char* name, int fallback) {
  const std::size_t n = std::strlen(name);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
      const int value = std::atoi(argv[i] + n + 1);
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      return value;
    }
  }
  return fallback;
}

void windowFigures(QApplication& app, int rounds, int seconds) {
  std::printf("\nwindow figures: %d rounds of %d s, load average at start %s\n", rounds, seconds,
              loadAverage().c_str());
  std::vector<double> shellFps[2], bareFps[2], paintP95[2], shellStart, bareStart;
  for (int round = 0; round < rounds; ++round) {
    for (int modal = 0; modal < 2; ++modal) {
      const Cadence shell = shellCadence(app, seconds * 1000, modal);
      shellFps[modal].push_back(shell.fps);
      paintP95[modal].push_back(shell.paintP95Ms);
      bareFps[modal].push_back(bareCadence(seconds * 1000, modal));
    }
    for (int i = 0; i < bench::inFull(3); ++i) {
      shellStart.push_back(firstFrameSeconds("shell"));
      bareStart.push_back(firstFrameSeconds("bare"));
    }
  }
  for (int modal = 0; modal < 2; ++modal) {
    const double shell = median(shellFps[modal]), bare = median(bareFps[modal]);
    std::printf("cadence%-14s shell %.2f fps, bare %.2f fps, ratio %.3f; paintGL p95 %.3f ms\n",
                modal ? " (modal dialog)" : "", shell, bare, bare > 0 ? shell / bare : 0, median(paintP95[modal]));
  }
  const double shell = median(shellStart), bare = median(bareStart);
  std::printf("start to first frame: shell %.3f s, bare %.3f s, ratio %.2f\n", shell, bare,
              bare > 0 ? shell / bare : 0);
  std::printf("load average at end %s\n", loadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return runChild(argc, argv, argv[2]);

  // Settings, Documents, Caches and the runtime folder (a start sweeps working folders left there)
  // of a throwaway home, inherited by the children.
  static test::TempDir home;
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    setenv(var, home.path().c_str(), 1);
  }
  const int rounds = optionValue(argc, argv, "--rounds", 3);
  const int seconds = optionValue(argc, argv, "--seconds", 10);
  const int cadenceSeconds = optionValue(argc, argv, "--cadence-seconds", 5);

  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true", repetitions = "--benchmark_repetitions=9",
              aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {interleave.data(), repetitions.data(), aggregates.data()});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  // One application for the benchmarks of the launched program and the window figures.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(count, args.data());
  std::setlocale(LC_NUMERIC, "C");
  std::printf("load average at start %s\n", loadAverage().c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (cadenceSeconds > 0) {
    const int spans = bench::inFull(3);
    std::printf("frame cadence with the three-layer document: %.2f fps (median of %d spans of %d s)\n",
                documentCadence(spans, cadenceSeconds * 1000), spans, cadenceSeconds);
  }
  std::printf("load average after the benchmarks %s\n", loadAverage().c_str());
  endDocumentBenchmarks();

  if (rounds > 0) windowFigures(app, rounds, seconds);
  return 0;
}
