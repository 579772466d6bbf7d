// The scene notification bus as the launched program leaves it: the main view's 52 observers,
// their removal, the names that reach nothing yet, undo and redo, and the end of the scene.

#include <gtest/gtest.h>

#include <QTest>

#include "AppDelegate.h"
#include "Director.h"
#include "DocumentGlScope.h"
#include "DrawView.h"
#include "LaunchedShell.h"
#include "MainView.h"
#include "NotificationCenter.h"
#include "Scene.h"
#include "TimeLimits.h"

namespace {

scene::NotificationCenter& bus() { return scene::NotificationCenter::shared(); }

// The main view's names that the painting tools handle; they reach nothing in this program. The
// state names do switch the document view's state, but nothing in the program posts them. The
// selector's and playback's names are left out: the main view makes the selector and the playback
// view itself.
const char* const kToolNames[] = {
    "notificationColorPickerValueChanged",
    "notificationBackgroundPanelOpen",
    "notificationBackgroundPanelDone",
    "notificationBarTextAppear",
    "notificationBarImageAppear",
    "notificationBarLayerPosAppear",
    "notificationBarTransformAppear",
    "notificationBarBrushAppear",
    "notificationBarZoomAppear",
    "notificationBarEraserAppear",
    "notificationBarPlayAppear",
    "notificationOpenImageFiltersPanel",
    "notificationTextOpenPointBezierPathPanel",
    "notificationTextOpenAdvancedFeaturesPanel",
    "notificationPopUpPanelDisappear",
    "notificationScrollWheel",
};

class SceneBusShell : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(shell.launched()); }
  test::LaunchedShell shell;
};

TEST_F(SceneBusShell, LaunchLeavesFiftyTwoObserversSplitByTarget) {
  EXPECT_EQ(bus().observerCount(), 52u);
  EXPECT_EQ(bus().removeAllObservers(shell.mainView()), 32);
  EXPECT_EQ(bus().removeAllObservers(shell.mainView()->drawView()), 6);
  EXPECT_EQ(bus().removeAllObservers(nullptr), 14);
  EXPECT_EQ(bus().observerCount(), 0u);
}

TEST_F(SceneBusShell, ReleasingTheMainViewRemovesEveryObserver) {
  DocumentGlScope scope;
  shell.controller().appDelegate()->releaseMainView();
  EXPECT_EQ(shell.controller().appDelegate()->mainView(), nullptr);
  EXPECT_EQ(bus().observerCount(), 0u);
  EXPECT_TRUE(scene::Director::shared().runningScene()->children().empty());
}

TEST_F(SceneBusShell, NamesWithoutTheirPanelsChangeNothing) {
  DrawView* drawView = shell.mainView()->drawView();
  const std::size_t children = shell.mainView()->children().size();
  DocumentGlScope scope;
  bus().post("notificationSetZoomBar");
  for (const char* name : kToolNames) bus().post(name);
  EXPECT_EQ(drawView->getState(), 3);
  EXPECT_EQ(shell.mainView()->children().size(), children);
  EXPECT_EQ(bus().observerCount(), 52u);
  EXPECT_FALSE(shell.controller().appDelegate()->isPropertyBarShown());
}

// Nothing in the program posts it, but the name alone brings the selector: the main view makes it.
TEST_F(SceneBusShell, TheSelectorsNameMakesTheSelector) {
  DocumentGlScope scope;
  bus().post("notificationActiveAddBrushPanel");
  EXPECT_NE(shell.mainView()->childByTag(MainView::kTagAddBrushPanel), nullptr);
  EXPECT_EQ(bus().observerCount(), 52u);
}

// Playback needs no tool either: its name plays a copy of the document until it is left, and the
// view's own observers go with it.
TEST_F(SceneBusShell, PlaybackNamesMakeAndRemoveThePlaybackView) {
  const std::size_t children = shell.mainView()->children().size();
  {
    DocumentGlScope scope;
    bus().post("notificationPlay");
    EXPECT_EQ(shell.mainView()->children().size(), children + 1);
    bus().post("notificationPlayExit");
    EXPECT_EQ(shell.mainView()->children().size(), children);
  }
  EXPECT_TRUE(QTest::qWaitFor([] { return bus().observerCount() == 52u; }, test::kHangMs));
  EXPECT_EQ(shell.mainView()->drawView()->getState(), 3);
}

TEST_F(SceneBusShell, UndoAndRedoEachPostTheirNameOnceWithoutAnObject) {
  struct Counter : scene::Ref {
    int undos = 0, redos = 0;
    bool withObject = false;
    void onUndo(scene::Ref* o) { ++undos, withObject |= o != nullptr; }
    void onRedo(scene::Ref* o) { ++redos, withObject |= o != nullptr; }
  } counter;
  bus().addObserver(&counter, &Counter::onUndo, "notificationUndo");
  bus().addObserver(&counter, &Counter::onRedo, "notificationRedo");
  shell.controller().undo();
  EXPECT_EQ(counter.undos, 1);
  EXPECT_EQ(counter.redos, 0);
  shell.controller().appDelegate()->redo();
  EXPECT_EQ(counter.redos, 1);
  EXPECT_FALSE(counter.withObject);
  bus().removeAllObservers(&counter);
}

TEST_F(SceneBusShell, ShutdownEndsTheSceneOnce) {
  shell.controller().shutdown();
  EXPECT_EQ(scene::Director::shared().runningScene(), nullptr);
  EXPECT_EQ(scene::Director::shared().openGLView(), nullptr);
  EXPECT_EQ(bus().observerCount(), 0u);
  EXPECT_EQ(shell.controller().window(), nullptr);
  EXPECT_EQ(AppController::current(), nullptr);
  shell.controller().shutdown();
  EXPECT_EQ(scene::Director::shared().runningScene(), nullptr);
}

}  // namespace
