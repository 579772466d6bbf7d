// The real program constructs no painting tool: input on the painting view leaves the draw
// state, no panel appears and nothing posts a tool's notification.

#include <gtest/gtest.h>

#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include "BusRecorder.h"
#include "CIEAGLView.h"
#include "DocumentGlScope.h"
#include "DrawView.h"
#include "EventLoopWaits.h"
#include "LaunchedShell.h"
#include "MainView.h"
#include "ShellToolHost.h"
#include "ToolHost.h"
#include "WindowNotificationCenter.h"

namespace {

// Maps the view-local point into the top-level window's coordinates and sends it through that
// window's QWindow, so the event takes the same route that real input does. A `what` other than
// "press", "move" or "release" sends nothing.
void mouse(QWidget* view, const char* what, Qt::MouseButton button, QPoint at) {
  QWindow* window = view->window()->windowHandle();
  const QPoint p = view->mapTo(view->window(), at);
  if (std::string_view(what) == "press") QTest::mousePress(window, button, {}, p);
  if (std::string_view(what) == "move") QTest::mouseMove(window, p);
  if (std::string_view(what) == "release") QTest::mouseRelease(window, button, {}, p);
}

// After a left click, a right-button drag and one wheel step on the painting view, the draw view
// must still be in the draw state. The main view must hold only the draw view and no panels. No
// tool or bar notification and no setSketoraState may have been posted.
TEST(ToolsAbsent, InputOnThePaintingViewReachesNoTool) {
  test::LaunchedShell shell;
  ASSERT_TRUE(shell.launched());
  CIEAGLView* view = shell.view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.window()));
  // These are the state, bar-appear and play names that a tool would post. An empty log at the end
  // shows that none of them was posted.
  tooltest::BusRecorder bus{
      "notificationStateSelection", "notificationStateLayerPos",   "notificationStateTransformLayer",
      "notificationStateDraw",      "notificationStateEraser",     "notificationStateText",
      "notificationStateCanvasZoom", "notificationStateLayerZoom", "notificationStatePickColor",
      "notificationStateImage",     "notificationBarTextAppear",   "notificationBarImageAppear",
      "notificationBarLayerPosAppear", "notificationBarTransformAppear", "notificationBarBrushAppear",
      "notificationBarZoomAppear",  "notificationBarEraserAppear", "notificationBarPlayAppear",
      "notificationPlay",           "notificationPlayEdit",        "notificationPlayExit"};
  int states = 0;
  // The counter's own address is the observer's target, so that observer can be removed by itself
  // before the assertions run.
  WindowNotificationCenter::shared().addObserver(&states, "setSketoraState", [&](const QVariant&) { ++states; });

  mouse(view, "press", Qt::LeftButton, {200, 200});
  mouse(view, "release", Qt::LeftButton, {200, 200});
  mouse(view, "press", Qt::RightButton, {300, 300});
  mouse(view, "move", Qt::NoButton, {340, 320});
  mouse(view, "release", Qt::RightButton, {340, 320});
  // An angle delta of (0, 120) is one standard wheel step upward in Qt's eighths of a degree. The
  // event is at local (250, 250) with the matching global position.
  QWheelEvent wheel(QPointF(250, 250), view->mapToGlobal(QPointF(250, 250)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // Marking the event spontaneous makes Qt treat it as coming from the window system, and notify
  // hands it straight to the view.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(view, &wheel);
  // Lets queued events, and any posts they cause, be handled before anything is checked.
  test::runEventLoopFor(100);

  WindowNotificationCenter::shared().removeObservers(&states);
  MainView* main = shell.mainView();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->drawView()->getState(), DrawView::kSketoraStateDraw);
  ASSERT_EQ(main->children().size(), 1u);
  EXPECT_EQ(main->children()[0].get(), main->drawView());
  EXPECT_EQ(main->toolPanel(), nullptr);
  EXPECT_EQ(main->colorPanel(), nullptr);
  EXPECT_EQ(main->layerPanel(), nullptr);
  EXPECT_EQ(main->backgroundPanel(), nullptr);
  // gtest builds the streamed message only when the expectation fails. front() is therefore only
  // read when the log is non-empty.
  EXPECT_TRUE(bus.lines().empty()) << bus.lines().front();
  EXPECT_EQ(states, 0);
}

// While a launched shell exists, the current tool host is a ShellToolHost. Its state posts reach
// the window bus, and it has a temporary directory. Once the shell is destroyed at the end of the
// inner block, it is no longer current.
TEST(ToolsAbsent, TheProgramsToolHostReachesTheWindowWhileItRuns) {
  {
    test::LaunchedShell shell;
    ASSERT_TRUE(shell.launched());
    ASSERT_NE(dynamic_cast<ShellToolHost*>(&tools::ToolHost::current()), nullptr);
    QString state;
    WindowNotificationCenter::shared().addObserver(&state, "setSketoraState",
                                                   [&](const QVariant& o) { state = o.toString(); });
    // The post must be delivered before this call returns, because the observer is removed on the
    // next line with no event loop run in between.
    tools::ToolHost::current().postSetSketoraState("kSketoraStatePlay");
    WindowNotificationCenter::shared().removeObservers(&state);
    EXPECT_EQ(state, "kSketoraStatePlay");
    EXPECT_FALSE(tools::ToolHost::current().getTemporaryDirectory().empty());
  }
  EXPECT_EQ(dynamic_cast<ShellToolHost*>(&tools::ToolHost::current()), nullptr) << "withdrawn at shutdown";
}

}  // namespace
