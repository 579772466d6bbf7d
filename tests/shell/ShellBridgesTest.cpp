// The bridges from the scene side to the window, and the controller's answers to them: window
// notifications, tool tips and tracking areas.

#include <gtest/gtest.h>

#include <QCursor>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <vector>

#include "Bridges.h"
#include "CIEAGLView.h"
#include "LaunchedShell.h"
#include "TimeLimits.h"
#include "WindowNotificationCenter.h"

namespace {

const char* const kControllerNames[] = {
    "closeToolPanel", "closeColorPanel",      "closeLayerPanel",         "importBackgroundImage",
    "clearLayer",     "addMouseTrackingArea", "removeMouseTrackingArea", "setSketoraState",
    "setWindowTitle", "alertApplyTransform",  "showAlert",
};

// One recorded notification: the name it arrived under and its payload. The defaulted == compares
// both, so a payload of another type, or a map with an extra or missing key, fails the match.
// PrintTo prints the payload as text for failure messages.
struct Post {
  std::string name;
  QVariant object;
  friend bool operator==(const Post&, const Post&) = default;
  friend void PrintTo(const Post& p, std::ostream* os) { *os << p.name << " " << p.object.toString().toStdString(); }
};

// A call into one bridge function and the posts it must cause, in order; an empty list means the
// call must post nothing at all.
struct BridgeCase {
  const char* name;
  std::function<void()> call;
  std::vector<Post> posts;
};

// A default QVariant: the payload expected from bridges that send no object with their name.
const QVariant kNone;

TEST(ShellBridges, PostTheirNameAndPayload) {
  // Panel indexes 0, 1 and 2 name the tool, colour and layer panels; the out-of-range case uses
  // the comma operator to make both calls, 3 and -1, and expects neither to post. Tracking-area
  // coordinates are passed as ints but expected in the map as doubles.
  const BridgeCase cases[] = {
      {"close tool panel", [] { postClosePanel(0); }, {{"closeToolPanel", kNone}}},
      {"close colour panel", [] { postClosePanel(1); }, {{"closeColorPanel", kNone}}},
      {"close layer panel", [] { postClosePanel(2); }, {{"closeLayerPanel", kNone}}},
      {"close panel out of range", [] { postClosePanel(3), postClosePanel(-1); }, {}},
      {"add tracking area",
       [] { postAddMouseTrackingArea("K", 1, 2, 3, 4); },
       {{"addMouseTrackingArea", QVariantMap{{"key", "K"}, {"x", 1.0}, {"y", 2.0}, {"width", 3.0}, {"height", 4.0}}}}},
      {"remove tracking area",
       [] { postRemoveMouseTrackingArea("K"); },
       {{"removeMouseTrackingArea", QVariantMap{{"key", "K"}}}}},
      {"state", [] { postSetSketoraState("kSketoraStateDraw"); }, {{"setSketoraState", QString("kSketoraStateDraw")}}},
      {"import background", [] { postImportBackgroundImage(); }, {{"importBackgroundImage", kNone}}},
      {"clear layer", [] { postClearLayer(); }, {{"clearLayer", kNone}}},
      {"UTF-8 title", [] { postSetWindowTitle("Straße"); }, {{"setWindowTitle", QString::fromUtf8("Straße")}}},
      {"apply transform", [] { postAlertApplyTransform(); }, {{"alertApplyTransform", kNone}}},
      {"alert",
       [] { postShowAlert("Müde", "b"); },
       {{"showAlert", QVariantMap{{"message", QString::fromUtf8("Müde")}, {"informative", "b"}}}}},
  };
  WindowNotificationCenter& center = WindowNotificationCenter::shared();
  std::vector<Post> posts;
  // Only the address of recorder is used, as the observer's identity, so
  // removeObservers(&recorder) at the end drops every observer this test added.
  int recorder = 0;
  for (const char* name : kControllerNames) {
    // Each observer captures its own name, so a post is recorded under the name it was delivered
    // on. The lambdas hold posts by reference, so they must be removed before posts goes out of
    // scope.
    center.addObserver(&recorder, name, [&posts, name](const QVariant& o) { posts.push_back({name, o}); });
  }
  for (const BridgeCase& c : cases) {
    // Cleared per case so each case is compared only with the posts its own call made.
    posts.clear();
    c.call();
    EXPECT_EQ(posts, c.posts) << c.name;
  }
  // Leaves the shared center with no callback into this test's locals once it returns.
  center.removeObservers(&recorder);
}

class ShellBridgesLaunched : public ::testing::Test {
 protected:
  // A fatal failure in SetUp stops the test body from running, so no test below runs against a
  // shell that did not launch.
  void SetUp() override { ASSERT_TRUE(shell.launched()); }
  test::LaunchedShell shell;
};

TEST_F(ShellBridgesLaunched, ControllerObservesItsElevenNamesInOrder) {
  std::vector<std::string> expected(std::begin(kControllerNames), std::end(kControllerNames));
  EXPECT_EQ(WindowNotificationCenter::shared().observedNames(&shell.controller()), expected);
}

TEST_F(ShellBridgesLaunched, WindowTitleNamesTheDocumentWhileTheWindowKeepsTheApplicationName) {
  postSetWindowTitle("x");
  // The controller's title follows the posted name while the window itself keeps the application's
  // name.
  EXPECT_EQ(shell.controller().title(), "x");
  EXPECT_EQ(shell.window()->windowTitle(), "Tamlivo");
}

TEST_F(ShellBridgesLaunched, NamesWithoutAnAnswerChangeNothing) {
  const QRect geometry = shell.window()->geometry();
  // Every name posted here is one the controller observes but does nothing for: the title,
  // geometry and visibility stay, and even the posted tracking area K is not added to the view.
  postClearLayer();
  postSetSketoraState("kSketoraStateEraser");
  postClosePanel(1);
  postImportBackgroundImage();
  postAlertApplyTransform();
  postAddMouseTrackingArea("K", 0, 0, 10, 10);
  EXPECT_EQ(shell.controller().title(), "Tamlivo");
  EXPECT_EQ(shell.window()->geometry(), geometry);
  EXPECT_FALSE(shell.view()->hasTrackingArea("K"));
  EXPECT_TRUE(shell.window()->isVisible());
}

TEST_F(ShellBridgesLaunched, AlertIsWindowModalWithOkAndReturnsAtOnce) {
  // postShowAlert has already returned while the box is still open, which is why findChild can
  // find it right after the call.
  postShowAlert("The curent Layer is hidden", "Please set the layer visible!");
  QMessageBox* box = shell.window()->findChild<QMessageBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "The curent Layer is hidden");
  EXPECT_EQ(box->informativeText(), "Please set the layer visible!");
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
  box->buttons().front()->click();
  // The box may go later than the click, through the event loop, so the test waits for it rather
  // than checking at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shell.window()->findChild<QMessageBox*>() == nullptr; }, test::kHangMs));
}

TEST_F(ShellBridgesLaunched, RemovingATrackingAreaTakesItsKeyOnly) {
  CIEAGLView* view = shell.view();
  // The pointer rests inside K's rectangle (view points from the bottom).
  QCursor::setPos(view->mapToGlobal(QPoint(25, view->height() - 25)));
  // Moving the cursor takes effect later, so the test waits until the view sees the pointer there
  // before adding areas.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return view->mapFromGlobal(QCursor::pos()) == QPoint(25, view->height() - 25); }, test::kHangMs));
  const QRectF k(10, 10, 40, 40);
  view->addTrackingArea(k, "K");
  view->addTrackingArea(QRectF(200, 200, 10, 10), "L");
  EXPECT_EQ(view->mouseEnterRect(), k);

  // Removing K empties the entered rectangle and leaves L; removing the unknown key M afterwards
  // changes nothing.
  postRemoveMouseTrackingArea("K");
  EXPECT_FALSE(view->hasTrackingArea("K"));
  EXPECT_TRUE(view->hasTrackingArea("L"));
  EXPECT_TRUE(view->mouseEnterRect().isNull());
  postRemoveMouseTrackingArea("M");
  EXPECT_TRUE(view->hasTrackingArea("L"));
}

TEST_F(ShellBridgesLaunched, ToolTipsAreKeyedAndShownWhereThePointerRests) {
  CIEAGLView* view = shell.view();
  const int h = view->height();
  // Tag 7 is set twice, so the second rectangle at x 100 to 120 replaces the first at x 10 to 30;
  // tag 8 is added and then removed with false. So (110, 20) finds tag 7 with "new", (20, 20)
  // finds nothing where "old" was, and (310, 310) finds nothing.
  refreshToolTipArea(7, true, 10, 10, 20, 20, "old");
  refreshToolTipArea(7, true, 100, 10, 20, 20, "new");
  refreshToolTipArea(8, true, 300, 300, 20, 20, "other");
  refreshToolTipArea(8, false, 0, 0, 0, 0, nullptr);

  const int newTag = view->toolTipTagAt({110, 20});
  EXPECT_NE(newTag, 0);
  EXPECT_EQ(view->stringForToolTip(newTag), "new");
  EXPECT_EQ(view->toolTipTagAt({20, 20}), 0);
  EXPECT_EQ(view->toolTipTagAt({310, 310}), 0);
  // A tag that was never given returns the empty string, not an error.
  EXPECT_EQ(view->stringForToolTip(newTag + 100), "");

  // Qt measures y from the top.
  const QPoint inside(110, h - 20);
  // Qt point (110, h - 20) is (110, 20) from the bottom, inside tag 7's rectangle.
  QHelpEvent help(QEvent::ToolTip, inside, view->mapToGlobal(inside));
  QCoreApplication::sendEvent(view, &help);
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, test::kHangMs));
  EXPECT_EQ(QToolTip::text(), "new");
  // Hides the tip so it does not stay on screen into later tests.
  QToolTip::hideText();
}

}  // namespace
