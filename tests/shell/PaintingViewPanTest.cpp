// Panning the painting view: right-button drags (posted on the scene bus as the painting view
// posts them) and the four moves of the menu.

#include <gtest/gtest.h>

#include <array>

#include "Director.h"
#include "DocumentShell.h"
#include "Set.h"
#include "Touch.h"

namespace {

// Reads the canvas's view rectangle inside the document GL scope as {x, y, width, height}; an
// array compares element by element, so a failing check prints all four values.
std::array<int, 4> viewRect(DrawView* view) {
  DocumentGlScope scope;
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(view->canvas(), &x, &y, &w, &h);
  return {x, y, w, h};
}

// A right-button event at a view point (y from the top), as the painting view posts it.
void postRight(const char* name, float x, float y) {
  DocumentGlScope scope;
  const scene::Point viewPoint{x, y};
  scene::Set* set = scene::Set::create();
  // The id 7 has no meaning here; the touch carries both the view point (y from the top) and its
  // GL conversion, the pair the painting view's own posts hold.
  set->add(scene::Touch::create(7, viewPoint, scene::Director::shared().convertToGL(viewPoint)));
  // The checks that follow read the view right after posting, so they rely on the observers
  // running inside post.
  scene::NotificationCenter::shared().post(name, set);
}

class PaintingViewPan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell.launched());
    view = test::drawViewOf(shell);
    ASSERT_TRUE(view->hasCanvas());
  }
  test::LaunchedShell shell;
  DrawView* view = nullptr;
};

// The view starts at (-1024, -1024, 2048, 2048): dragging 50 points right moves x to -1074, 100
// points moves it to -1124, and the release at the last point leaves it there.
TEST_F(PaintingViewPan, EveryStepMovesByTheWholeDistanceFromThePress) {
  postRight("notificationRightMouseDown", 500, 300);
  postRight("notificationRightMouseMove", 550, 300);
  EXPECT_EQ(viewRect(view), (std::array{-1074, -1024, 2048, 2048}));
  postRight("notificationRightMouseMove", 600, 300);
  EXPECT_EQ(viewRect(view), (std::array{-1124, -1024, 2048, 2048}));
  postRight("notificationRightMouseUp", 600, 300);
  EXPECT_EQ(viewRect(view), (std::array{-1124, -1024, 2048, 2048}));
}

// Up is a smaller y in view points: 300 to 250 is 50 up, and y goes from -1024 to -974 while x
// stays.
TEST_F(PaintingViewPan, AnUpwardDragRaisesTheView) {
  postRight("notificationRightMouseDown", 500, 300);
  postRight("notificationRightMouseMove", 500, 250);
  postRight("notificationRightMouseUp", 500, 250);
  EXPECT_EQ(viewRect(view), (std::array{-1024, -974, 2048, 2048}));
}

// Left adds 10 to x (-1024 to -1014) and Right takes 10 off; Up and Down do the same to y.
TEST_F(PaintingViewPan, MenuStepsMoveTenCanvasPixels) {
  const struct {
    const char* item;
    std::array<int, 4> expected;
  } cases[] = {
      {"Move View Left", {-1014, -1024, 2048, 2048}},
      {"Move View Right", {-1034, -1024, 2048, 2048}},
      {"Move View Up", {-1024, -1014, 2048, 2048}},
      {"Move View Down", {-1024, -1034, 2048, 2048}},
  };
  for (const auto& c : cases) {
    {
      DocumentGlScope scope;
      // Each case starts from the same rectangle, so the moves don't add up across cases.
      Doc_SetViewRect(view->canvas(), -1024, -1024, 2048, 2048);
    }
    QAction* action = test::findAction(shell.window(), c.item);
    ASSERT_NE(action, nullptr) << c.item;
    // A disabled action's trigger does nothing, so this keeps a failure here from showing up as a
    // wrong rectangle.
    ASSERT_TRUE(action->isEnabled()) << c.item;
    action->trigger();
    EXPECT_EQ(viewRect(view), c.expected) << c.item;
  }
}

}  // namespace
