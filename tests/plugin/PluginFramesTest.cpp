// The focus plug-in over the real program with the painting view's loop turned by hand: a photo
// left alone costs no frame; a scribble, a zoom and an undo show at the next turn; while the cut
// is computed the status spinner turns and the result view takes the cut-out whether or not the
// painting view draws; and the painting view never keeps a stale frame.

#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QTest>

#include <unistd.h>

#include <cmath>
#include <optional>

#include "CIEAGLView.h"
#include "DocumentGlScope.h"
#include "HandTurnedLoop.h"
#include "ImageMattingModule.h"
#include "ImageMattingView.h"
#include "LaunchedShell.h"
#include "PluginInWindow.h"
#include "ScribbleView.h"
#include "ShowImageView.h"
#include "StartTamlivo.h"
#include "StatusSpinner.h"
#include "TempDir.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"
#include "WorkerIdle.h"
#include "docapi.h"

namespace {

// Before the QApplication: the tutorial's web view refuses to start as root otherwise.
const bool kSandboxOff = [] {
  if (::geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  return true;
}();

constexpr int kW = 480, kH = 360;

// Paint events of the widgets of one class, whichever instance (the status line makes a new
// spinner for each text).
template <class T>
class PaintCounter : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && qobject_cast<T*>(watched)) ++paints;
    return false;
  }
};

class PluginFrames : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setTamlivoIdentity();
    QSettings().setValue("hideHelpWindow", true);
  }

  void SetUp() override {
    // A red disc on grey and blue checks.
    QImage photo(kW, kH, QImage::Format_RGB32);
    QPainter painter(&photo);
    for (int y = 0; y < kH; y += 12)
      for (int x = 0; x < kW; x += 12) painter.fillRect(x, y, 12, 12, (x + y) / 12 % 2 ? QColor(90, 90, 90) : QColor(40, 60, 160));
    painter.setBrush(QColor(220, 30, 30));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(kW / 2, kH / 2), 90, 90);
    painter.end();
    const QString path = QString::fromStdString((dir / "photo.png").string());
    ASSERT_TRUE(photo.save(path));

    shell.emplace(QStringList{}, ImageMatting_GetModule);
    ASSERT_TRUE(shell->launched());
    main = waitForPluginInWindow(*shell);
    ASSERT_NE(main, nullptr);
    scribble = main->scribbleView();
    // As the user's open: the panes' help goes.
    WindowNotificationCenter::shared().post("openImage", QStringList{path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return scribble->engine().photo().width == kW; }, test::kHangMs));
    ASSERT_TRUE(workerIdle());
    loop.emplace(shell->view());
    ASSERT_TRUE(loop->settle());
  }
  void TearDown() override {
    loop.reset();
    shell.reset();
  }

  // The worker has had nothing to do for half a second; the loop turns meanwhile as its timer
  // would.
  bool workerIdle() {
    return waitUntilWorkerIdle(scribble, 180000, [&] {
      if (loop) loop->turn();
    });
  }

  QPoint at(double px, double py) const { return scribblePointOverPhoto(*main, px, py); }

  QAction* pluginAction(const QString& text) const {
    for (QAction* action : main->menuActions())
      if (action->text() == text) return action;
    return nullptr;
  }

  // Frames drawn by the turn after a change, the frame then shown against the one before, and
  // the loop fallen idle on a frame that is not stale.
  void expectShownAtTheNextTurn(const QImage& before, const char* what) {
    EXPECT_EQ(loop->turn(), 1) << what;
    ASSERT_TRUE(loop->settle()) << what;
    const QImage shown = loop->shownFrame();
    EXPECT_NE(shown, before) << what;
    EXPECT_EQ(shown, loop->freshFrame()) << what;
  }

  test::TempDir dir;
  std::optional<test::LaunchedShell> shell;
  ImageMattingView* main = nullptr;
  ScribbleView* scribble = nullptr;
  std::optional<test::HandTurnedLoop> loop;
};

TEST_F(PluginFrames, APhotoLeftAloneCostsNoFrame) { EXPECT_EQ(loop->framesIn(60), 0); }

TEST_F(PluginFrames, ScribbleCutZoomAndUndoShowAndThenTheWindowIdles) {
  // ---- a foreground scribble across the disc: each step shows at the next turn ----
  main->button(201)->click();
  QImage before = loop->shownFrame();
  QTest::mousePress(scribble, Qt::LeftButton, {}, at(kW / 2 - 60, kH / 2));
  for (int i = 1; i <= 12; ++i) {
    QTest::mouseMove(scribble, at(kW / 2 - 60 + 10 * i, kH / 2 + 2 * i));
    ASSERT_EQ(loop->turn(), 1) << "stroke step " << i;
  }
  const QImage stroked = loop->shownFrame();
  EXPECT_NE(stroked, before);

  PaintCounter<ShowImageView> resultPaints;
  ShowImageView* result = main->showImageView();
  const SharedFocusImage cutBefore = result->cutOut();
  QTest::mouseRelease(scribble, Qt::LeftButton, {}, at(kW / 2 + 60, kH / 2 + 24));
  QElapsedTimer clock;
  clock.start();
  while (!main->statusSpinner() && clock.elapsed() < test::kHangMs) {
    loop->turn();
    QTest::qWait(5);
  }
  ASSERT_NE(main->statusSpinner(), nullptr);
  const int resultPaintsAtRelease = resultPaints.paints;
  // The status line makes a new spinner for each text: each is counted while it shows.
  int spinnerFrames = 0, counted = 0;
  QPointer<StatusSpinner> spinner;
  ASSERT_TRUE(waitUntilWorkerIdle(scribble, 180000, [&] {
    loop->turn();
    if (main->statusSpinner() != spinner) {
      spinner = main->statusSpinner();
      counted = 0;
    }
    if (spinner) {
      spinnerFrames += spinner->framesDrawn() - counted;
      counted = spinner->framesDrawn();
    }
  }));

  // ---- the cut: the result view took it, the spinner turned meanwhile ----
  EXPECT_NE(result->cutOut(), cutBefore);
  EXPECT_GT(resultPaints.paints, resultPaintsAtRelease);
  EXPECT_GE(spinnerFrames, 2);
  ASSERT_TRUE(loop->settle());
  EXPECT_EQ(loop->shownFrame(), loop->freshFrame());
  EXPECT_EQ(loop->framesIn(30), 0) << "the window does not fall idle after the cut";

  // ---- zoom in from the menu ----
  before = loop->shownFrame();
  pluginAction("Zoom In")->trigger();
  expectShownAtTheNextTurn(before, "zoom");
  ASSERT_TRUE(workerIdle());

  // ---- undo takes the scribble away ----
  before = loop->shownFrame();
  pluginAction("Undo")->trigger();
  expectShownAtTheNextTurn(before, "undo");
  ASSERT_TRUE(workerIdle());
  ASSERT_TRUE(loop->settle());
  EXPECT_EQ(loop->framesIn(30), 0);
}

}  // namespace
