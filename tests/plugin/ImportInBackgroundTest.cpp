// A photo decoding in the real program's window: the decode is held at its start by a test-only
// hook, and meanwhile the window keeps turning its loop and drawing the import's status, input
// that would change the document is refused, status texts of the worker do not cover the import's,
// and newer open requests wait, the newest of them imported once the held one is in. Closing the
// window during a decode waits for it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BgrPicture.h"
#include "CutFixture.h"
#include "PluginInWindow.h"
#include "ShowImageView.h"
#include "StatusSpinner.h"
#include "TempDir.h"
#include "WorkerIdle.h"

namespace fs = std::filesystem;

namespace {

// Holds every decode at its start until opened. The hold is bounded, so that a window that
// decodes on its own thread is not stuck for good: it fails the checks instead.
class DecodeGate {
 public:
  void hold(const std::string& path) {
    std::unique_lock lock(m_mutex);
    m_paths.push_back(path);
    m_onMainThread = m_onMainThread || QThread::currentThread() == qApp->thread();
    m_held.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    ++m_left;
  }
  void open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_held.notify_all();
  }
  int entered() const {
    std::lock_guard lock(m_mutex);
    return int(m_paths.size());
  }
  int left() const {
    std::lock_guard lock(m_mutex);
    return m_left;
  }
  std::vector<std::string> paths() const {
    std::lock_guard lock(m_mutex);
    return m_paths;
  }
  bool onMainThread() const {
    std::lock_guard lock(m_mutex);
    return m_onMainThread;
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_held;
  bool m_open = false;
  bool m_onMainThread = false;
  int m_left = 0;
  std::vector<std::string> m_paths;
};

// Counts the paint events of every widget.
class PaintCounter : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) ++paints;
    return false;
  }
};

const QString kImporting = QStringLiteral("Importing the image...");

class ImportInBackground : public PluginInWindowTest<int> {
 protected:
  void SetUp() override {
    PluginInWindowTest<int>::SetUp();
    if (HasFatalFailure()) return;
    // Before any request: the worker reads the hooks.
    ScribbleEngine::JobHooks hooks;
    hooks.decoding = [this](const std::string& path) {
      if (m_gated) gate.hold(path);
    };
    scribble()->engine().setJobHooks(std::move(hooks));
  }

  ScribbleView* scribble() const { return main->scribbleView(); }
  CANVAS_HANDLE doc() const { return static_cast<CANVAS_HANDLE>(main->skContext()); }

  fs::path writePhoto(const char* name, int width, int height) {
    const fs::path path = dir / name;
    EXPECT_TRUE(test::writeBgrPicture(path, test::makeCutFixture(width, height).image));
    return path;
  }
  static void post(const fs::path& path) {
    WindowNotificationCenter::shared().post("openImage", QStringList{QString::fromStdString(path.string())});
  }
  bool photoIs(int width, int height) const {
    return scribble()->engine().photo().width == width && scribble()->engine().photo().height == height;
  }

  // A photo worked on, its first cut done, before the held import.
  void openFirstPhoto() {
    post(writePhoto("first.png", 320, 240));
    ASSERT_TRUE(QTest::qWaitFor([&] { return photoIs(320, 240); }, test::kHangMs));
    ASSERT_TRUE(waitUntilWorkerIdle(scribble()));
    m_gated = true;
  }

  // Posts the photo and waits until its decode is held.
  void startHeldImport(const fs::path& path) {
    post(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.entered() == 1; }, test::kHangMs));
    EXPECT_FALSE(gate.onMainThread()) << "the photo is decoded on the window's thread";
  }

  DecodeGate gate;
  test::TempDir dir;

 private:
  std::atomic<bool> m_gated = false;
};

TEST_F(ImportInBackground, TheWindowDrawsAndHoldsDocumentInputUntilTheImportEnds) {
  openFirstPhoto();
  if (HasFatalFailure()) return;
  startHeldImport(writePhoto("second.png", 300, 200));
  if (HasFatalFailure()) return;

  // The loop turns and the status line draws its spinner while the decode is held.
  EXPECT_EQ(main->infoLabel()->text().toStdString(), kImporting.toStdString());
  EXPECT_TRUE(main->infoLabel()->isVisible());
  ASSERT_NE(main->statusSpinner(), nullptr);
  const int spinnerFrames = main->statusSpinner()->framesDrawn();
  EXPECT_TRUE(QTest::qWaitFor([&] { return main->statusSpinner()->framesDrawn() >= spinnerFrames + 3; }, test::kHangMs));
  // A worker's status text does not cover the import's.
  WindowNotificationCenter::shared().post("refreshInfoStatus", QStringLiteral("Cutting out the subject..."));
  QTest::qWait(100);
  EXPECT_EQ(main->infoLabel()->text().toStdString(), kImporting.toStdString());

  // What changes the document waits; what only looks at it does not.
  for (int tag : {101, 102, 201, 202, 203, 301, 306, 307})
    EXPECT_FALSE(main->button(tag)->isEnabled()) << "button " << tag;
  for (const char* entry : {"Undo", "Redo", "Paste"})
    EXPECT_FALSE(pluginAction(*main, entry)->isEnabled()) << entry;
  EXPECT_FALSE(main->showImageView()->controls()->blurTypeView()->isEnabled());
  for (const char* entry : {"Zoom In", "Zoom to Fit", "Save...", "Copy to Clipboard", "Open..."})
    EXPECT_TRUE(pluginAction(*main, entry)->isEnabled()) << entry;
  EXPECT_TRUE(main->radiusSlider()->isEnabled());
  EXPECT_TRUE(main->moveRectangleButton()->isEnabled());
  // A stroke on the photo being replaced is not begun.
  const QPoint over = scribblePointOverPhoto(*main, 160, 120);
  QTest::mousePress(scribble(), Qt::LeftButton, {}, over);
  EXPECT_FALSE(scribble()->beResponsingMouseEvents()) << "a stroke began during the import";
  QTest::mouseMove(scribble(), over + QPoint(30, 0));
  QTest::mouseRelease(scribble(), Qt::LeftButton, {}, over + QPoint(30, 0));

  // Two newer requests, by a notification and by a drop: only the newest waits.
  post(writePhoto("third.png", 200, 150));
  QMimeData drop;
  drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(writePhoto("fourth.png", 240, 180).string()))});
  dropOnToolColumn(*main, drop);
  QTest::qWait(300);
  EXPECT_EQ(gate.entered(), 1) << "a second import began beside the held one";

  gate.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return photoIs(240, 180); }, test::kHangMs));
  ASSERT_TRUE(waitUntilWorkerIdle(scribble()));
  const std::vector<std::string> decoded = gate.paths();
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(fs::path(decoded[0]).filename(), "second.png");
  EXPECT_EQ(fs::path(decoded[1]).filename(), "fourth.png");
  EXPECT_NE(main->infoLabel()->text().toStdString(), kImporting.toStdString());
  for (int tag : {101, 102, 201})
    EXPECT_TRUE(main->button(tag)->isEnabled()) << "button " << tag;
  for (const char* entry : {"Undo", "Redo", "Paste"})
    EXPECT_TRUE(pluginAction(*main, entry)->isEnabled()) << entry;
  EXPECT_TRUE(main->showImageView()->controls()->blurTypeView()->isEnabled());
  // Strokes begin again.
  const QPoint again = scribblePointOverPhoto(*main, 120, 90);
  QTest::mousePress(scribble(), Qt::LeftButton, {}, again);
  EXPECT_TRUE(scribble()->beResponsingMouseEvents());
  QTest::mouseRelease(scribble(), Qt::LeftButton, {}, again + QPoint(10, 0));
}

TEST_F(ImportInBackground, ClosingTheWindowDuringADecodeWaitsForIt) {
  openFirstPhoto();
  if (HasFatalFailure()) return;
  startHeldImport(writePhoto("second.png", 300, 200));
  if (HasFatalFailure()) return;
  // The decode goes on a little after the close has begun.
  std::thread opener([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    gate.open();
  });
  shell.reset();
  main = nullptr;
  EXPECT_EQ(gate.left(), 1) << "the window went before its decode ended";
  opener.join();
}

}  // namespace

// The window stays still while the spinner turns: no widget repaints, the painting view draws no
// frame, and the window is not composed again (each composition draws the whole window through
// OpenGL, on a software rasteriser most of a core at the spinner's pace). A loaded machine may
// show the import's start late: six turns in a row with nothing else drawn are asked, not the
// first six.
TEST_F(ImportInBackground, ASpinnerTurnRedrawsTheSpinnerAlone) {
  openFirstPhoto();
  if (HasFatalFailure()) return;
  startHeldImport(writePhoto("second.png", 300, 200));
  if (HasFatalFailure()) return;
  StatusSpinner* spinner = main->statusSpinner();
  ASSERT_NE(spinner, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return spinner->framesDrawn() >= 2; }, test::kHangMs));

  CIEAGLView* view = shell->view();
  struct Stretch {
    int paints = 0, compositions = 0;
    quint64 frames = 0;
    bool still() const { return paints == 0 && compositions == 0 && frames == 0; }
  } last;
  QElapsedTimer waited;
  waited.start();
  do {
    int compositions = 0;
    const auto composed = QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] { ++compositions; });
    const quint64 frames = view->frameCount();
    PaintCounter paints;
    const int turns = spinner->framesDrawn();
    const bool turned = QTest::qWaitFor([&] { return spinner->framesDrawn() >= turns + 6; }, test::kHangMs);
    QObject::disconnect(composed);
    ASSERT_TRUE(turned) << "the spinner stopped";
    last = {paints.paints, compositions, view->frameCount() - frames};
  } while (!last.still() && waited.elapsed() < test::kHangMs);
  EXPECT_EQ(last.paints, 0) << "widgets repainted while the spinner turned";
  EXPECT_EQ(last.frames, 0u) << "the painting view drew frames while the spinner turned";
  EXPECT_EQ(last.compositions, 0) << "the window was composed again while the spinner turned";
  gate.open();
}
