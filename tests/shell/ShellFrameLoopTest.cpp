// The frame loop: the director runs the main view in the painting view, 30 times a second, also
// while a modal dialog is open, and follows the view's size.

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "AppDelegate.h"
#include "CIEAGLView.h"
#include "Director.h"
#include "DocumentGlScope.h"
#include "DrawPrimitives.h"
#include "DrawView.h"
#include "GLView.h"
#include "LaunchedShell.h"
#include "MainView.h"
#include "Scene.h"
#include "TimeLimits.h"

namespace {

scene::Size viewSize(const CIEAGLView* view) { return {float(view->width()), float(view->height())}; }

TEST(ShellFrameLoop, DirectorAndDocumentViewTakeTheViewsSize) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  scene::Director& director = scene::Director::shared();
  EXPECT_EQ(director.openGLView(), &shell.view()->sceneView());
  EXPECT_EQ(director.visibleSize(), viewSize(shell.view()));
  EXPECT_EQ(director.openGLView()->designResolution(), viewSize(shell.view()));
  EXPECT_DOUBLE_EQ(director.animationInterval(), 1.0 / 30);
  ASSERT_NE(director.runningScene(), nullptr);
  ASSERT_EQ(shell.mainView()->parent(), director.runningScene());

  DrawView* drawView = shell.mainView()->drawView();
  ASSERT_NE(drawView, nullptr);
  EXPECT_EQ(drawView->parent(), shell.mainView());
  EXPECT_EQ(drawView->zOrder(), 0);
  EXPECT_EQ(drawView->contentSize(), viewSize(shell.view()));
  EXPECT_EQ(drawView->position(), (scene::Point{0, 0}));
  EXPECT_EQ(drawView->getState(), 3);
  EXPECT_EQ(drawView->layerRowSize(), (scene::Size{200, 50}));
}

// A green rectangle from (30, 40) to (50, 50) in window points, origin bottom-left.
class GreenRect : public scene::Node {
 public:
  static GreenRect* create() { return scene::autoreleased(new GreenRect); }
  void draw() override { scene::draw::solidRect({30, 40}, {50, 50}, {0, 1, 0, 1}); }
};

TEST(ShellFrameLoop, SceneIsDrawnInWindowPointsFromTheBottom) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  {
    DocumentGlScope scope;
    shell.mainView()->addChild(GreenRect::create(), 5);
  }
  const QImage frame = shell.view()->grabFramebuffer();
  ASSERT_FALSE(frame.isNull());
  const int h = shell.view()->height();
  EXPECT_EQ(frame.pixelColor(40, h - 45), QColor(0, 255, 0));
  // Elsewhere the document's white paper.
  EXPECT_EQ(frame.pixelColor(10, 10), QColor(255, 255, 255));
  EXPECT_EQ(frame.pixelColor(40, h - 35), QColor(255, 255, 255));
}

TEST(ShellFrameLoop, FramesKeepComingWhileAModalDialogRuns) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QDialog dialog(shell.window());
  quint64 atStart = 0, atEnd = 0;
  QTimer::singleShot(0, &dialog, [&] { atStart = shell.view()->frameCount(); });
  // 15 frames are due in 0.5 s; a loaded machine may draw fewer, so the dialog waits for two
  // frames, up to a hang's limit. A frame loop stalled by the dialog's own event loop draws none.
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
    atEnd = shell.view()->frameCount();
    if ((clock.elapsed() >= 500 && atEnd >= atStart + 2) || clock.elapsed() > test::kHangMs) dialog.accept();
  });
  poll.start(50);
  dialog.exec();
  EXPECT_GE(atEnd, atStart + 2);
}

TEST(ShellFrameLoop, FullScreenLetsTheWindowResizeAndExitRestoresItsFrame) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QMainWindow* window = shell.window();
  const QRect normal = window->geometry();
  QAction* exitFullScreen = test::findAction(window, "Exit Full Screen");

  test::findAction(window, "Full Screen")->trigger();
  EXPECT_TRUE(shell.controller().isFullScreen());
  EXPECT_TRUE(exitFullScreen->isEnabled());
  const QSize chrome = window->size() - shell.view()->size();
  window->resize(QSize(800, 600) + chrome);
  const scene::Size expected{800, 600};
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return scene::Director::shared().openGLView()->frameSize() == expected; }, test::kHangMs));
  EXPECT_EQ(shell.mainView()->drawView()->contentSize(), expected);
  EXPECT_EQ(shell.mainView()->contentSize(), expected);
  EXPECT_TRUE(shell.controller().isFullScreen());

  exitFullScreen->trigger();
  EXPECT_FALSE(shell.controller().isFullScreen());
  EXPECT_FALSE(exitFullScreen->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == normal; }, test::kHangMs));
  EXPECT_EQ(window->minimumSize(), normal.size());
  EXPECT_EQ(window->maximumSize(), normal.size());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return scene::Director::shared().visibleSize() == viewSize(shell.view()); }, test::kHangMs));
}

}  // namespace
