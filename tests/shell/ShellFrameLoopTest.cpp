// The frame loop: the director runs the main view in the painting view, 30 times a second, also
// while a modal dialog is open, and follows the view's size. A frame is drawn when it would show
// something new, at the turn of the loop after the change, and only then.

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <ostream>
#include <optional>

#include "AppDelegate.h"
#include "Blink.h"
#include "CIEAGLView.h"
#include "Director.h"
#include "DocumentGlScope.h"
#include "DrawPrimitives.h"
#include "DrawView.h"
#include "GLView.h"
#include "HandTurnedLoop.h"
#include "LaunchedShell.h"
#include "MainView.h"
#include "NotificationCenter.h"
#include "PlayView.h"
#include "RepeatForever.h"
#include "Scene.h"
#include "TimeLimits.h"
#include "docapi.h"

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

TEST(ShellFrameLoop, TheLoopTurnsAndDrawsWhileAModalDialogRuns) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  QDialog dialog(shell.window());
  quint64 ticksAtStart = 0, ticksAtEnd = 0, framesAtChange = 0, framesAtEnd = 0;
  GreenRect* rect = nullptr;
  QTimer::singleShot(0, &dialog, [&] { ticksAtStart = shell.view()->tickCount(); });
  // 15 turns are due in 0.5 s; a loaded machine may take fewer, so the dialog waits for two, up
  // to 10 s, then shows a change. A loop stalled by the dialog's own event loop turns not at all.
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
    ticksAtEnd = shell.view()->tickCount();
    framesAtEnd = shell.view()->frameCount();
    if (!rect && ((clock.elapsed() >= 500 && ticksAtEnd >= ticksAtStart + 2) || clock.elapsed() > test::kHangMs)) {
      DocumentGlScope scope;
      rect = GreenRect::create();
      shell.mainView()->addChild(rect, 5);
      framesAtChange = framesAtEnd;
    }
    if ((rect && framesAtEnd > framesAtChange) || clock.elapsed() > 2 * test::kHangMs) dialog.accept();
  });
  poll.start(50);
  dialog.exec();
  EXPECT_GE(ticksAtEnd, ticksAtStart + 2);
  EXPECT_GT(framesAtEnd, framesAtChange);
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

// ---- frames only when something changed ----------------------------------------------------------

// A red, a green and a blue stroke, each on a paint layer of its own over the document's first,
// across the middle of the window; the loop turned by hand and fallen idle.
class ShellFrames : public testing::Test {
 public:
  static constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    drawView = shell.mainView()->drawView();
    ASSERT_TRUE(drawView->hasCanvas());
    canvas = drawView->canvas();
    {
      DocumentGlScope scope;
      const std::uint32_t colours[] = {kRed, kGreen, kBlue};
      for (int i = 0; i < 3; ++i) {
        layers[i] = Doc_Layer_AddPaint(canvas, i + 1);
        Doc_Layer_SetActive(canvas, layers[i]);
        stroke(colours[i], {-150, -60 + 60 * i}, {150, -60 + 60 * i});
      }
    }
    loop.emplace(shell.view());
    ASSERT_TRUE(loop->settle()) << "the launched program does not fall idle";
    ASSERT_EQ(refreshing(), 0);
  }
  void TearDown() override { loop.reset(); }

  // A stroke on the active layer between two canvas points, as the plug-in paints.
  void stroke(std::uint32_t colour, QPoint from, QPoint to) {
    DocumentGlScope scope;
    Doc_BeginOneStroke(canvas);
    for (int i = 0; i <= 30; ++i) {
      const QPoint p = from + (to - from) * i / 30;
      Doc_StrokeTo(canvas, drawView->brush(), colour, p.x(), p.y(), 1.0f, 0.01f);
    }
    Doc_EndOneStroke(canvas);
  }
  // A plain read: a DocumentGlScope would make a frame due.
  int refreshing() const { return Doc_IsRefreshing(canvas); }
  // The mouse through the window system, at a point of the painting view.
  void mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QWindow* window = shell.window()->windowHandle();
    const QPoint p = shell.view()->mapTo(shell.window(), at);
    if (type == QEvent::MouseButtonPress) QTest::mousePress(window, button, {}, p);
    if (type == QEvent::MouseMove) QTest::mouseMove(window, p);
    if (type == QEvent::MouseButtonRelease) QTest::mouseRelease(window, button, {}, p);
  }

  test::LaunchedShell shell;
  DrawView* drawView = nullptr;
  CANVAS_HANDLE canvas = nullptr;
  int layers[3] = {};
  std::optional<test::HandTurnedLoop> loop;
};

TEST_F(ShellFrames, AnIdleWindowDrawsNoFrames) {
  EXPECT_EQ(loop->framesIn(60), 0);
  // Nor on its own timer.
  loop.reset();
  const quint64 ticks = shell.view()->tickCount(), requests = shell.view()->frameRequests();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.view()->tickCount() >= ticks + 15; }, test::kHangMs));
  EXPECT_EQ(shell.view()->frameRequests(), requests);
}

struct ChangeCase {
  const char* name;
  std::function<void(ShellFrames&)> change;
  // The frame of the first turn is already the final one: nothing loads.
  bool finalAtOnce;
};

const ChangeCase kChanges[] = {
    {"StrokeOnThePainting", [](ShellFrames& f) { f.stroke(ShellFrames::kRed, {-150, 120}, {150, 160}); }, true},
    {"MenuMoveOfTheView",
     [](ShellFrames& f) { test::findAction(f.shell.window(), "Move View Left")->trigger(); }, true},
    {"RightDragPan",
     [](ShellFrames& f) {
       f.mouse(QEvent::MouseButtonPress, Qt::RightButton, {500, 300});
       f.mouse(QEvent::MouseMove, Qt::RightButton, {560, 330});
       f.mouse(QEvent::MouseButtonRelease, Qt::RightButton, {560, 330});
     },
     false},
    {"Zoom",
     [](ShellFrames& f) {
       DocumentGlScope scope;
       Doc_SetViewRect(f.canvas, -512, -512, 1024, 1024);
       Doc_RefreshLayers(f.canvas);
     },
     false},
    // Three layers stay, one finished a frame: the refresh ends frames later, with nothing else
    // happening meanwhile.
    {"RefreshAfterALayerWentFinishesAlone",
     [](ShellFrames& f) {
       DocumentGlScope scope;
       Doc_Layer_Delete(f.canvas, f.layers[1], 1);
     },
     false},
    {"Undo", [](ShellFrames& f) { f.shell.controller().undo(); }, false},
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ShellChangeShown : public ShellFrames, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ShellChangeShown, TheNextTurnDrawsItAndTheLastFrameIsNotStale) {
  const QImage before = loop->shownFrame();
  GetParam().change(*this);
  ASSERT_EQ(loop->turn(), 1) << "the turn after the change draws no frame";
  const QImage first = loop->shownFrame();
  EXPECT_NE(first, before);
  ASSERT_TRUE(loop->settle());
  ASSERT_EQ(refreshing(), 0) << "the loop fell idle before the refresh was done";
  const QImage shown = loop->shownFrame();
  EXPECT_NE(shown, before);
  if (GetParam().finalAtOnce) {
    EXPECT_EQ(shown, first);
  }
  EXPECT_EQ(shown, loop->freshFrame()) << "the frame on screen is not what the scene now draws";
}

INSTANTIATE_TEST_SUITE_P(Changes, ShellChangeShown, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(ShellFrames, ABlinkingMarkerShowsEachOfItsStates) {
  GreenRect* marker = GreenRect::create();
  {
    DocumentGlScope scope;
    shell.mainView()->addChild(marker, 5);
    marker->runAction(scene::RepeatForever::create(scene::Blink::create(1.0f, 1)));
  }
  const int h = shell.view()->height();
  bool seen[2] = {false, false};
  for (int i = 0; i < 45; ++i) {
    ASSERT_EQ(loop->turn(), 1) << "turn " << i;
    const bool green = loop->shownFrame().pixelColor(40, h - 45) == QColor(0, 255, 0);
    ASSERT_EQ(green, marker->isVisible()) << "turn " << i;
    seen[green] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  // Once it stops, the frame it ended on stays.
  {
    DocumentGlScope scope;
    marker->stopAllActions();
    marker->setVisible(true);
  }
  EXPECT_EQ(loop->turn(), 1);
  EXPECT_TRUE(loop->settle());
  EXPECT_EQ(loop->shownFrame().pixelColor(40, h - 45), QColor(0, 255, 0));
}

TEST_F(ShellFrames, PlaybackShowsEveryStepAndEndsOnTheWholePainting) {
  {
    DocumentGlScope scope;
    scene::NotificationCenter::shared().post("notificationPlay");
  }
  PlayView* play = shell.mainView()->playView();
  ASSERT_NE(play, nullptr);
  const int events = play->eventCount();
  ASSERT_GT(events, 3);
  QImage previous = loop->shownFrame();
  int changed = 0;
  for (int i = 0; i < 10 * events && play->progress() < 1.0f; ++i) {
    ASSERT_EQ(loop->turn(), 1) << "turn " << i;
    const QImage shown = loop->shownFrame();
    changed += shown != previous;
    previous = shown;
  }
  ASSERT_GE(play->progress(), 1.0f);
  // The played strokes showed as they came.
  EXPECT_GE(changed, 3);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < test::kHangMs) {
    loop->turn();
    if (Doc_IsRefreshing(play->handle()) == 0) break;
  }
  loop->turn();
  const QImage shown = loop->shownFrame();
  EXPECT_EQ(shown, loop->freshFrame());
}

TEST_F(ShellFrames, FullScreenAndAResizeShowTheSceneAtTheNewSize) {
  GreenRect* rect = GreenRect::create();
  {
    DocumentGlScope scope;
    shell.mainView()->addChild(rect, 5);
  }
  ASSERT_EQ(loop->turn(), 1);
  QMainWindow* window = shell.window();
  test::findAction(window, "Full Screen")->trigger();
  const QSize chrome = window->size() - shell.view()->size();
  window->resize(QSize(800, 600) + chrome);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.view()->size() == QSize(800, 600); }, test::kHangMs));
  loop->turn();
  ASSERT_TRUE(loop->settle());
  const QImage shown = loop->shownFrame();
  ASSERT_EQ(shown.size(), QSize(800, 600) * shell.view()->devicePixelRatioF());
  // The rectangle keeps its place from the bottom of the smaller view.
  EXPECT_EQ(shown.pixelColor(40, 600 - 45), QColor(0, 255, 0));
  EXPECT_EQ(shown, loop->freshFrame());
  test::findAction(window, "Exit Full Screen")->trigger();
}

}  // namespace
