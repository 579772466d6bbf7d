#include "IdleWindowChild.h"

#include <unistd.h>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>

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
#include "ScribbleView.h"
#include "ShortForm.h"
#include "StartTamlivo.h"
#include "StatusSpinner.h"
#include "WindowNotificationCenter.h"
#include "docapi.h"

namespace bench {
namespace {

constexpr int kWaitMs = 60000;

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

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

// The program as the child runs it.
struct Window {
  std::unique_ptr<AppController> controller;
  CIEAGLView* view = nullptr;
  ImageMattingView* main = nullptr;
  ScribbleView* scribble = nullptr;
  bool everyFrame = false;  // a frame kept due at every tick: the loop never falls idle

  CANVAS_HANDLE canvas() const { return controller->appDelegate()->mainView()->drawView()->canvas(); }

  // Waits until the program is quiet: no import under way, the worker idle with nothing queued
  // or parked, no status text, no layer refresh running, and the painting view's loop turning
  // three times without asking for a frame (unless every frame is kept due). False when that does
  // not come.
  bool quiet() const {
    quint64 ticks = view->tickCount(), requests = view->frameRequests();
    return spinUntil([&] {
      const bool busy = main->isImporting() || !scribble->isEndThreadStatus() || main->statusSpinner() ||
                        Doc_IsRefreshing(canvas()) != 0 || view->frameCount() == 0 ||
                        (!everyFrame && view->frameRequests() != requests);
      if (busy) {
        ticks = view->tickCount();
        requests = view->frameRequests();
        return false;
      }
      return view->tickCount() >= ticks + 3;
    }, kWaitMs * 3);
  }
};

// Holds the import's decode at its start until opened; the hold is bounded.
class DecodeHold {
 public:
  explicit DecodeHold(int limitMs) : m_limitMs(limitMs) {}
  void hold() {
    std::unique_lock lock(m_mutex);
    m_entered = true;
    m_opened.wait_for(lock, std::chrono::milliseconds(m_limitMs), [this] { return m_open; });
  }
  void open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_opened.notify_all();
  }
  bool entered() {
    std::lock_guard lock(m_mutex);
    return m_entered;
  }

 private:
  const int m_limitMs;
  std::mutex m_mutex;
  std::condition_variable m_opened;
  bool m_entered = false, m_open = false;
};

// The input-to-frame figures, with the photo: "latency KIND MS TICKS" lines.
void reportLatencies(Window& w) {
  CIEAGLView* view = w.view;
  ImageMattingView* main = w.main;
  ScribbleView* scribble = w.scribble;
  const auto report = [](const char* kind, const Shown& shown) {
    std::printf("latency %s %.3f %.0f\n", kind, shown.ms, shown.ticks);
  };
  const auto photoPoint = [&](double px, double py) {
    int x = 0, y = 0, width = 0, height = 0;
    {
      DocumentGlScope scope;
      Doc_GetBoundRect(static_cast<CANVAS_HANDLE>(main->skContext()), scribble->engine().photo().imageLayerID, &x,
                       &y, &width, &height);
    }
    const FocusPoint window = scribble->engine().convertCanvasViewToNSViewPoint({x + px * width, y + py * height});
    return scribble->mapFrom(main, QPoint(int(window.x), int(main->height() - window.y)));
  };
  const int steps = inFull(8, 2), zooms = inFull(6, 2), pans = inFull(6, 2),
            refreshes = inFull(6, 2);
  // A scribble across the disc at the pointer's pace, each step's frame waited for; then the
  // worker's cut is waited out.
  main->button(201)->click();
  const QPoint from = photoPoint(0.40, 0.50);
  QTest::mousePress(scribble, Qt::LeftButton, {}, from);
  spin(100);
  for (int i = 1; i <= steps; ++i) {
    const QPoint to = photoPoint(0.40 + 0.02 * i, 0.50 + 0.01 * i);
    report("stroke", toNextFrame(view, [&] { QTest::mouseMove(scribble, to); }));
    spin(37);
  }
  QTest::mouseRelease(scribble, Qt::LeftButton, {}, photoPoint(0.56, 0.58));
  w.quiet();
  // Zoom steps from the menu, in and out.
  QAction* zoomIn = nullptr;
  QAction* zoomOut = nullptr;
  for (QAction* action : main->menuActions()) {
    if (action->text() == "Zoom In") zoomIn = action;
    if (action->text() == "Zoom Out") zoomOut = action;
  }
  for (int i = 0; i < zooms && zoomIn && zoomOut; ++i) {
    report("zoom", toNextFrame(view, [&] { (i % 2 ? zoomOut : zoomIn)->trigger(); }));
    w.quiet();
  }
  // A right drag over the photo pans the painting beneath, at the pointer's pace.
  const QPoint start = photoPoint(0.5, 0.5);
  QTest::mousePress(scribble, Qt::RightButton, {}, start);
  for (int i = 1; i <= pans; ++i) {
    report("pan", toNextFrame(view, [&] { QTest::mouseMove(scribble, start + QPoint(6 * i, 3 * i)); }));
    spin(37);
  }
  QTest::mouseRelease(scribble, Qt::RightButton, {}, start + QPoint(6 * pans, 3 * pans));
  w.quiet();
  // A refresh of every layer: the frame that shows it finished, after the loaders' cells.
  for (int i = 0; i < refreshes; ++i) {
    const auto refresh = [&] {
      DocumentGlScope scope;
      Doc_RefreshLayers(w.canvas());
    };
    report("refresh", toFrame(view, refresh, [&] { return Doc_IsRefreshing(w.canvas()) == 0; }, 10000));
    w.quiet();
  }
}

}  // namespace

int runIdleChild(int argc, char** argv, IdleMode mode, bool everyFrame, const std::string& photo, int seconds) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QByteArrayList files = mode == IdleMode::Photo ? QByteArrayList{QByteArray::fromStdString(photo)} : QByteArrayList{};
  // Before the program: its import's thread may still be held when it goes.
  DecodeHold hold(kWaitMs + seconds * 1000);
  Window w;
  w.controller = startTamlivo(app, files, ImageMatting_GetModule);
  if (!w.controller || !spinUntil([&] { return w.controller->isLaunched(); }, kWaitMs)) return 1;
  w.view = w.controller->glView();
  if (!spinUntil([&] { return (w.main = w.view->findChild<ImageMattingView*>()) && w.main->scribbleView(); }, kWaitMs))
    return 1;
  w.scribble = w.main->scribbleView();
  if (mode == IdleMode::Decode) {
    // Before any request: the import's thread reads the hooks.
    ScribbleEngine::JobHooks hooks;
    hooks.decoding = [&hold](const std::string&) { hold.hold(); };
    w.scribble->engine().setJobHooks(std::move(hooks));
  }
  if (mode == IdleMode::Photo && !spinUntil([&] { return w.scribble->engine().photo().width > 0; }, kWaitMs)) return 1;
  if (!w.quiet()) return 1;
  if (mode == IdleMode::Decode) {
    WindowNotificationCenter::shared().post("openImage", QStringList{QString::fromStdString(photo)});
    // The span starts once the spinner turns.
    if (!spinUntil([&] { return hold.entered() && w.main->statusSpinner() && w.main->statusSpinner()->framesDrawn() > 1; },
                   kWaitMs)) {
      hold.open();
      return 1;
    }
  }
  if (everyFrame) {
    const quint64 requests = w.view->frameRequests();
    keepEveryFrameDue(w.controller->appDelegate()->mainView());
    w.everyFrame = true;
    spinUntil([&] { return w.view->frameRequests() > requests; }, kWaitMs);
  }

  int compositions = 0;
  const auto composed = QObject::connect(w.view, &QOpenGLWidget::frameSwapped, [&] { ++compositions; });
  const double cpu0 = processCpuSeconds();
  const quint64 frames0 = w.view->frameCount();
  QElapsedTimer span;
  span.start();
  spin(seconds * 1000);
  const double wall = double(span.nsecsElapsed()) / 1e9;
  std::printf("cpu %.3f\nfps %.3f\ncompositions %.3f\n", (processCpuSeconds() - cpu0) / wall * 100,
              double(w.view->frameCount() - frames0) / wall, compositions / wall);
  QObject::disconnect(composed);

  if (mode == IdleMode::Decode) {
    hold.open();
    if (!spinUntil([&] { return w.scribble->engine().photo().width > 0; }, kWaitMs)) return 1;
    w.quiet();
  }
  if (mode == IdleMode::Photo) reportLatencies(w);
  std::fflush(stdout);
  w.controller->shutdown();
  return 0;
}

}  // namespace bench
