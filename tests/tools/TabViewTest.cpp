/*
 * Exercises CITabView through Tabs, a subclass that records each onTabChanged pair of previous and
 * next index. In the 300 × 200 fixture each button is 300 / count wide and 30 high, centred 15
 * below the top, so with three tabs x 150 hits tab 1 and x 250 hits tab 2. The tests cover empty
 * and out-of-range tabs, the −1 reported before any tab is current, repeat presses, and a relayout
 * that reuses the buttons.
 */
#include <utility>
#include <vector>

#include "CITabView.h"
#include "ToolsFixture.h"

namespace {

struct Tabs : tools::CITabView {
  explicit Tabs(int count) : CITabView(count) {}
  // Appends the previous and next index, so a test can see the whole sequence of changes.
  void onTabChanged(CITabView*, int previous, int next) override { changes.emplace_back(previous, next); }
  std::vector<std::pair<int, int>> changes;
};

class ToolsTabView : public tooltest::ToolsFixture<> {
 protected:
  // 300 × 200 at the origin: tab i's button is centred at ((i + 0.5) × 300 / count, 185).
  Tabs* tabs(int count) {
    // Constructed directly and passed to autoreleased, not made through a create function.
    auto* t = scene::autoreleased(new Tabs(count));
    t->setContentSize({300, 200});
    root->addChild(t);
    return t;
  }
};

using Changes = std::vector<std::pair<int, int>>;

TEST_F(ToolsTabView, NoTabsLayOutTheBackgroundOnly) {
  Tabs* t = tabs(0);
  EXPECT_EQ(t->getTabLayer(0), nullptr);
  t->setTabButtonImage(0, "Icon.png");
  EXPECT_EQ(t->currentIndex(), -1);
  // With no tabs the view holds only its background; setting an image on index 0 neither selects a
  // tab nor adds a child.
  EXPECT_EQ(t->children().size(), 1u);
}

TEST_F(ToolsTabView, ButtonImageOutsideTheTabsIsIgnored) {
  Tabs* t = tabs(3);
  // Index 3 is one past the last of three tabs and −1 is below the first; neither changes the
  // current index.
  t->setTabButtonImage(3, "Icon.png");
  t->setTabButtonImage(-1, "Icon.png");
  EXPECT_EQ(t->currentIndex(), -1);
  t->setTabButtonImage(0, "Icon.png");
  EXPECT_EQ(t->currentIndex(), 0);
  // Marking tab 0 makes it current and tints its button to grey 166.
  EXPECT_EQ(t->buttons()[0]->backgroundSprite()->color(), (scene::Color3B{166, 166, 166}));
}

TEST_F(ToolsTabView, FirstChangeReportsMinusOneUnlessTabZeroWasMarked) {
  Tabs* plain = tabs(3);
  touches.tap(150, 185);
  // Tab 1's layer is added under the view, and tab 0's never was.
  EXPECT_EQ(plain->changes, (Changes{{-1, 1}}));
  EXPECT_EQ(plain->getTabLayer(1)->parent(), plain);
  EXPECT_EQ(plain->getTabLayer(0)->parent(), nullptr);
  plain->removeFromParent();

  Tabs* marked = tabs(3);
  marked->setTabButtonImage(0, "Icon.png");
  touches.tap(250, 185);
  // Because tab 0 was marked current first, the change away from it reports 0 rather than −1.
  EXPECT_EQ(marked->changes, (Changes{{0, 2}}));
}

TEST_F(ToolsTabView, PressingTheCurrentTabReportsEqualIndices) {
  Tabs* t = tabs(3);
  touches.tap(150, 185);
  touches.tap(150, 185);
  // The second press on tab 1 still reports a change, as (1, 1), and its layer stays attached.
  EXPECT_EQ(t->changes, (Changes{{-1, 1}, {1, 1}}));
  EXPECT_EQ(t->getTabLayer(1)->parent(), t);
}

TEST_F(ToolsTabView, SecondLayoutMovesButtonsWithoutMakingNewOnes) {
  Tabs* t = tabs(2);
  const std::size_t children = t->children().size();
  scene::ControlButton* first = t->buttons()[0];
  t->setContentSize({400, 300});
  EXPECT_EQ(t->children().size(), children);
  EXPECT_EQ(t->buttons()[0], first);
  // Two tabs over a width of 400 are 200 wide each, so the first is centred at x 100, and y is 300
  // − 15 = 285.
  EXPECT_EQ(first->position(), (scene::Point{100, 285}));
  EXPECT_EQ(first->preferredSize(), (scene::Size{200, 30}));
  // The layer takes the height below the 30-high buttons: 300 − 30 = 270.
  EXPECT_EQ(t->getTabLayer(1)->contentSize(), (scene::Size{400, 270}));
}

}  // namespace
