// The focus plug-in taking over the window, each round a fresh child process of this program
// that starts the shell (no plug-in), waits until its scene runs and settles, then either
// - registers the plug-in's module and times the host's run until the first composed frame that
//   holds the plug-in's main view, or
// - the peer: lays a plain widget of the painting view's size over it, shown after the same
//   0.05 s, and times it the same way.
// The plug-in's child then lets the tutorial open as at a first start (0.8 s after run) and times
// it from that moment to its page loaded.
//
// Both show their view 0.05 s after the start by design; that delay is taken off each figure.
// Plug-in and peer alternate in random order (Google Benchmark's interleaving), manual times,
// medians with the load average.
//
//   plugin_window_bench [benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QWebEngineView>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "AppController.h"
#include "AppDelegate.h"
#include "EventLoopSpin.h"
#include "CIEAGLView.h"
#include "HelpWindow.h"
#include "ImageMattingController.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "PaintingViewQuiet.h"
#include "StartTamlivo.h"
#include "TempDir.h"

namespace {

constexpr double kShowDelay = ImageMattingController::kAddViewDelay;
constexpr int kWaitMs = 30000;
constexpr int kPageWaitMs = 120000;

using bench::spin;
using bench::spinUntil;

double seconds(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e9; }

// Notes the first paint of one widget, then the first frame the painting view swaps after it:
// the frame that holds the widget.
class ShownClock : public QObject {
 public:
  ShownClock(CIEAGLView* painting, const QElapsedTimer& clock) : m_clock(clock) {
    QObject::connect(painting, &QOpenGLWidget::frameSwapped, this, [this] {
      if (m_painted >= 0 && m_shown < 0) m_shown = seconds(m_clock);
    });
  }
  void watch(QWidget* widget) { widget->installEventFilter(this); }
  double painted() const { return m_painted; }
  double shown() const { return m_shown; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && m_painted < 0) m_painted = seconds(m_clock);
    return false;
  }

 private:
  const QElapsedTimer& m_clock;
  double m_painted = -1;  // the start of its first paint
  double m_shown = -1;
};

// The tutorial window's page: the moment its loading ends well, on the clock given.
class PageClock : public QObject {
 public:
  explicit PageClock(const QElapsedTimer& clock) : m_clock(clock) {}
  double loaded() const { return m_loaded; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* help = event->type() == QEvent::Show ? qobject_cast<HelpWindow*>(watched) : nullptr;
    if (help && !m_watching && help->webView()) {
      m_watching = true;
      QObject::connect(help->webView(), &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok && m_loaded < 0) m_loaded = seconds(m_clock);
      });
    }
    return false;
  }

 private:
  const QElapsedTimer& m_clock;
  bool m_watching = false;
  double m_loaded = -1;
};

// A child: prints "shown S", "painted S" and, for the plug-in, "run S" (its synchronous part) and
// "tutorial S" (seconds; -1 when it did not happen in time).
int runChild(int argc, char** argv, bool plugin) {
  // As the program starts: the tutorial's web view shares GL resources with the painting view;
  // its sandbox refuses to start as root.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  std::unique_ptr<AppController> controller = startTamlivo(app, {}, {});
  if (!controller) return 1;
  if (!spinUntil([&] { return controller->isLaunched(); }, kWaitMs)) return 1;
  CIEAGLView* painting = controller->glView();
  if (!bench::paintingViewQuiet(painting, kWaitMs)) return 1;
  // A first start: the tutorial opens after run.
  QSettings().remove(QLatin1String(HelpWindow::kHideKey));

  QElapsedTimer clock;
  ShownClock shown(painting, clock);
  PageClock page(clock);
  app.installEventFilter(&page);
  if (plugin) {
    AppDelegate* delegate = controller->appDelegate();
    if (delegate->loadPlugin(*ImageMatting_GetModule(), controller->window()) != 0) return 1;
    clock.start();
    delegate->runPlugin(AppController::kPluginID);
    std::printf("run %.6f\n", seconds(clock));
    auto* view = painting->findChild<ImageMattingView*>();
    if (!view) return 1;
    shown.watch(view);
  } else {
    QPointer<QWidget> plain = new QWidget(painting);
    plain->setAutoFillBackground(true);
    plain->setGeometry(painting->rect());
    clock.start();
    shown.watch(plain);
    QTimer::singleShot(int(kShowDelay * 1000 + 0.5), plain, &QWidget::show);
  }
  spinUntil([&] { return shown.shown() >= 0; }, kWaitMs);
  std::printf("painted %.6f\nshown %.6f\n", shown.painted(), shown.shown());
  if (plugin) {
    spinUntil([&] { return page.loaded() >= 0; }, kPageWaitMs);
    const double due = ImageMattingController::kHelpWindowDelay;
    std::printf("tutorial %.6f\n", page.loaded() >= 0 ? page.loaded() - due : -1);
  }
  std::fflush(stdout);
  app.removeEventFilter(&page);
  controller->shutdown();
  return 0;
}

struct ChildFigures {
  double run = -1;
  double painted = -1;
  double shown = -1;
  double tutorial = -1;
};

ChildFigures runChildProcess(const char* mode) {
  QProcess child;
  child.setProgram(QStringLiteral("/proc/self/exe"));
  child.setArguments({QStringLiteral("--child"), QString::fromLatin1(mode)});
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start();
  if (!child.waitForFinished(kWaitMs * 2 + kPageWaitMs)) child.kill();
  ChildFigures figures;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 2) continue;
    if (words[0] == "run") figures.run = words[1].toDouble();
    if (words[0] == "painted") figures.painted = words[1].toDouble();
    if (words[0] == "shown") figures.shown = words[1].toDouble();
    if (words[0] == "tutorial") figures.tutorial = words[1].toDouble();
  }
  return figures;
}

// The time from the start to the frame that holds the view, less the delay; the view's first
// paint (less the delay) beside it.
void reportShown(benchmark::State& state, const ChildFigures& figures) {
  if (figures.shown < 0) {
    state.SkipWithError("the view was not shown");
    return;
  }
  state.SetIterationTime(figures.shown - kShowDelay);
  state.counters["painted_ms"] = (figures.painted - kShowDelay) * 1000;
}

void BM_PlugInRunToMainViewShown(benchmark::State& state) {
  for (auto _ : state) {
    const ChildFigures figures = runChildProcess("plugin");
    reportShown(state, figures);
    // The run call itself: building the views.
    state.counters["run_ms"] = figures.run * 1000;
    // Seconds from the tutorial's due moment (0.8 s after run) to its page loaded.
    state.counters["tutorial_s"] = figures.tutorial;
  }
}
BENCHMARK(BM_PlugInRunToMainViewShown)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeerPlainWidgetShown(benchmark::State& state) {
  for (auto _ : state) reportShown(state, runChildProcess("peer"));
}
BENCHMARK(BM_PeerPlainWidgetShown)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return runChild(argc, argv, std::strcmp(argv[2], "plugin") == 0);

  // Settings, Documents, Caches and the runtime folder (a start sweeps working folders left there)
  // of a throwaway home, inherited by the children.
  static test::TempDir home;
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    setenv(var, home.path().c_str(), 1);
  }
  QCoreApplication app(argc, argv);
  benchmark::AddCustomContext("load average at start", loadAverage());

  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true", repetitions = "--benchmark_repetitions=7",
              aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {interleave.data(), repetitions.data(), aggregates.data()});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("load average at end %s\n", loadAverage().c_str());
  return 0;
}
