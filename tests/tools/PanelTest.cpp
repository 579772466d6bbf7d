/*
 * Exercises the panel, its title bar, the tool tip list and the property bar against the fixture's
 * recording host and touch dispatcher. Panel tests place a named panel under the root and clear
 * the host's lines. They then act through touches or calls and compare what the host received:
 * tracking-area posts on show, hide and drag, and tip withdrawals and delegate calls on close. The
 * tool tip tests reset the shared id counter first and check ids, lookups, index range checks and
 * the window rectangles that refresh reports. The layout tests lay out more than once and check
 * that nothing is added again or brought back.
 */
#include <string>
#include <vector>

#include "CIBar.h"
#include "CIPanel.h"
#include "CIToolTip.h"
#include "ControlButton.h"
#include "ToolsFixture.h"
#include "Touch.h"

namespace {

using tools::CIPanel;
using Lines = std::vector<std::string>;

// Records each delegate call by name into the same list the host writes to, so delegate calls can
// be ordered against host posts.
struct PanelEvents : tools::CIPanelDelegate {
  explicit PanelEvents(Lines& lines) : lines(lines) {}
  void panelClosed(CIPanel*) override { lines.push_back("panelClosed"); }
  void panelAction1(CIPanel*) override { lines.push_back("panelAction1"); }
  void panelAction2(CIPanel*) override { lines.push_back("panelAction2"); }
  void panelDone(CIPanel*) override { lines.push_back("panelDone"); }
  Lines& lines;
};

class ToolsPanel : public tooltest::ToolsFixture<1000, 700> {
 protected:
  // 200 × 300 at (10, 10): its bar spans window y 287 to 310.
  CIPanel* panel(const char* name = "Layers", int barType = 0) {
    CIPanel* p = CIPanel::create();
    p->setTag(77);
    p->setName(name);
    p->setBarType(barType);
    p->setContentSize({200, 300});
    p->setPosition(10, 10);
    p->setParentNode(root);
    // Dropped so each test compares only what is posted after the panel is placed.
    host.lines.clear();
    return p;
  }
  int copiesInRoot(const scene::Node* p) const {
    int n = 0;
    // Counts by pointer, so a panel added twice would count twice.
    for (const auto& child : root->children()) n += child.get() == p;
    return n;
  }
};

TEST_F(ToolsPanel, BarDragKeepsThePanelInsideTheWindowAndBelowTheTopStrip) {
  CIPanel* p = panel();
  touches.press(100, 300);
  // Pressing on the bar at (100, 300) and moving by (790, 0) asks for x 800, which is 1000 less
  // the width, and one point more is held there. Moving up by 340 puts the top edge at 350 + 300 =
  // 650, and one point more is refused, leaving 50 points above the panel in the 700-point window.
  const struct {
    scene::Point touch, expected;
  } steps[] = {{{890, 300}, {800, 10}}, {{891, 300}, {800, 10}}, {{891, 640}, {800, 350}}, {{891, 641}, {800, 350}}};
  for (const auto& s : steps) {
    touches.move(s.touch.x, s.touch.y);
    EXPECT_EQ(p->position(), s.expected) << "touch at " << s.touch.x << ", " << s.touch.y;
  }
  scene::Touch* second = scene::Touch::create(2, {850, 700 - 645}, {850, 645});
  // While the first touch is dragging, the bar turns down any other touch.
  EXPECT_FALSE(p->bar()->touchBegan(second)) << "a second touch mid-drag";
  touches.release(891, 641);
  EXPECT_TRUE(p->bar()->isIdle());
  // Releasing posts the tracking area at the panel's final place.
  EXPECT_EQ(host.linesStartingWith("postAddMouseTrackingArea").back(), "postAddMouseTrackingArea Layers 800 350 200 300");
}

TEST_F(ToolsPanel, ShowTwiceAddsOnceAndPostsTheTrackingAreaTwice) {
  CIPanel* p = panel();
  p->show(true);
  p->show(true);
  // Showing an already shown panel does not add it again but does post its tracking area again;
  // hiding removes it and posts one removal by name.
  EXPECT_EQ(copiesInRoot(p), 1);
  EXPECT_EQ(host.lines, (Lines{"postAddMouseTrackingArea Layers 10 10 200 300",
                               "postAddMouseTrackingArea Layers 10 10 200 300"}));
  host.lines.clear();
  p->show(false);
  EXPECT_EQ(copiesInRoot(p), 0);
  EXPECT_EQ(host.lines, Lines{"postRemoveMouseTrackingArea Layers"});
}

// With an empty name, nothing is posted for show, move or hide.
TEST_F(ToolsPanel, EmptyNamePostsNoTrackingArea) {
  CIPanel* p = panel("");
  p->show(true);
  p->setPositionX(40);
  p->show(false);
  EXPECT_TRUE(host.lines.empty());
}

// A panel never given a parent node has nowhere to show. Clearing the parent node leaves it
// without a parent and posts nothing.
TEST_F(ToolsPanel, WithoutAParentNodeShowChangesNothing) {
  CIPanel* p = CIPanel::create();
  p->setTag(78);
  p->setName("Orphan");
  p->show(true);
  p->setParentNode(nullptr);
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_TRUE(host.lines.empty());
}

TEST_F(ToolsPanel, BarTypeSetsTheBarHeight) {
  // Type 0 gives a 23-point bar and type 1 a 20-point one. Other types, such as 9, give no bar
  // height, no content sprite and no title label even after a title is set.
  const struct {
    int type;
    float height;
  } cases[] = {{0, 23}, {1, 20}, {9, 0}};
  for (const auto& c : cases) {
    CIPanel* p = CIPanel::create();
    p->setBarType(c.type);
    p->setContentSize({200, 300});
    EXPECT_EQ(p->getBarHeight(), c.height) << "type " << c.type;
    EXPECT_EQ(p->contentSprite() != nullptr, c.type != 9) << "type " << c.type;
    p->setTitle("Layers");
    EXPECT_EQ(p->bar()->titleLabel() != nullptr, c.type != 9) << "type " << c.type;
  }
}

TEST_F(ToolsPanel, RemovedDoneButtonStaysGoneAcrossLayouts) {
  CIPanel* p = panel();
  ASSERT_NE(p->bar()->doneButton(), nullptr);
  p->removeDoneButton();
  // The relayout must not bring the removed done button back.
  p->setContentSize({220, 320});
  int buttons = 0;
  // Counts the control buttons among the bar's children; only the close button should remain.
  for (const auto& child : p->bar()->children()) buttons += dynamic_cast<scene::ControlButton*>(child.get()) != nullptr;
  EXPECT_EQ(p->bar()->doneButton(), nullptr);
  EXPECT_EQ(buttons, 1) << "only the close button";
}

TEST_F(ToolsPanel, RepeatedLayoutsDoNotPileUpPictures) {
  CIPanel* p = panel();
  const std::size_t children = p->children().size();
  // Two layouts in a row must reuse the same children, with the content sprite sized by the last
  // call.
  p->setContentSize({250, 350});
  p->setContentSize({200, 300});
  EXPECT_EQ(p->children().size(), children);
  EXPECT_EQ(p->contentSprite()->preferredSize(), (scene::Size{200, 300}));
}

TEST_F(ToolsPanel, CloseWithdrawsEveryTipThenTellsTheDelegate) {
  CIPanel* p = panel();
  PanelEvents events(host.lines);
  p->setDelegate(&events);
  scene::Node* a = scene::Node::create();
  scene::Node* b = scene::Node::create();
  p->addChild(a);
  p->addChild(b);
  p->setToolTip(a, "Add");
  p->setToolTip(b, "Delete");
  host.lines.clear();
  // y 298.5 is the middle of the bar, halfway between 287 and 310.
  touches.tap(20.75f, 298.5f);  // the close button
  ASSERT_EQ(host.lines.size(), 3u);
  // Closing sends one refreshToolTipArea per tip, in the order the tips were set, with the 0 flag
  // that refresh(false) gives. Only after that does panelClosed reach the delegate.
  EXPECT_TRUE(host.lines[0].starts_with("refreshToolTipArea ") && host.lines[0].ends_with(" Add"));
  EXPECT_NE(host.lines[0].find(" 0 "), std::string::npos) << host.lines[0];
  EXPECT_TRUE(host.lines[1].ends_with(" Delete"));
  EXPECT_EQ(host.lines[2], "panelClosed");
  // With no delegate, close, done and action1 must still return normally.
  p->setDelegate(nullptr);
  p->close();
  p->done();
  p->action1();
}

TEST_F(ToolsPanel, DoneButtonTellsTheDelegate) {
  CIPanel* p = panel();
  PanelEvents events(host.lines);
  p->setDelegate(&events);
  // The done button: centre (w - h/4, h/4) of the bar.
  touches.tap(10 + 200 - 23.0f / 4, 10 + 277 + 23.0f / 4);
  // That tap lands at (204.25, 292.75).
  EXPECT_EQ(host.lines, Lines{"panelDone"});
}

class ToolsToolTip : public tooltest::ToolsFixture<> {
 protected:
  // Resets the shared id counter so each test's ids start at 0.
  void SetUp() override { tools::CIToolTip::resetCounter(); }
};

TEST_F(ToolsToolTip, IdsRunFromTheCounterAndWrapAfterTwoToTheTwentyFour) {
  tools::CIToolTip tips(root);
  for (int i = 0; i < 3; ++i) tips.addToolTip(scene::Rect(0, 0, 1, 1), "t");
  // Starting one past kCounterLimit, the next two ids come out 0 and 1 rather than continuing
  // upward.
  tools::CIToolTip::resetCounter(tools::CIToolTip::kCounterLimit + 1);
  tips.addToolTip(scene::Rect(0, 0, 1, 1), "t");
  tips.addToolTip(scene::Rect(0, 0, 1, 1), "t");
  std::vector<int> ids;
  for (int i = 0; i < tips.getCount(); ++i) {
    tools::TOOL_TIP_ITEM item;
    ASSERT_EQ(tips.getToolTip(i, item), 0);
    ids.push_back(item.id);
  }
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST_F(ToolsToolTip, LookupsAndOutOfRangeIndexes) {
  tools::CIToolTip tips(root);
  scene::Node* target = scene::Node::create();
  tips.addToolTip(target, "Brush");
  tips.addToolTip(scene::Rect(0, 0, 5, 5), "Eraser");
  tips.addToolTip(scene::Rect(0, 0, 5, 5), "Brush");
  // findByText searches from the given index, so the second Brush is found at 2, and no Eraser
  // lies at or after 1.
  EXPECT_EQ(tips.findByText("Brush", 0), 0);
  EXPECT_EQ(tips.findByText("Brush", 1), 2);
  EXPECT_EQ(tips.findByText("Eraser", 1), -1);
  EXPECT_EQ(tips.findByTarget(target), 0);
  EXPECT_EQ(tips.findByTarget(root), -1);
  tools::TOOL_TIP_ITEM item;
  // Indexes below 0 or at the count are refused with -1; a good removal returns 0 and shortens the
  // list.
  EXPECT_EQ(tips.getToolTip(tips.getCount(), item), -1);
  EXPECT_EQ(tips.getToolTip(-1, item), -1);
  EXPECT_EQ(tips.removeToolTip(-1), -1);
  EXPECT_EQ(tips.removeToolTip(3), -1);
  EXPECT_EQ(tips.removeToolTip(0), 0);
  EXPECT_EQ(tips.getCount(), 2);
}

TEST_F(ToolsToolTip, RefreshReportsWindowRectanglesOnlyWithAParent) {
  scene::Node* owner = scene::Node::create();
  owner->setPosition(scene::Point{100, 50});
  tools::CIToolTip tips(owner);
  scene::Node* target = scene::Node::create();
  target->setContentSize({20, 10});
  target->setPosition(scene::Point{5, 5});
  owner->addChild(target);
  tips.addToolTip(target, "Brush");
  tips.addToolTip(scene::Rect(1, 2, 3, 4), "Fixed");
  // While the owner has no parent, refresh reports nothing.
  tips.refresh(true);
  tips.refresh(false);
  EXPECT_TRUE(host.lines.empty()) << "no parent";
  root->addChild(owner);
  tips.refresh(true);
  target->setPosition(scene::Point{30, 40});
  tips.refresh(false);
  // Rectangles are in window points. The node tip adds the owner's (100, 50) to the target's (5,
  // 5), and to (30, 40) after the move. The fixed rectangle is offset the same way, to (101, 52).
  // The flag after the id follows the argument passed to refresh.
  EXPECT_EQ(host.lines, (Lines{"refreshToolTipArea 0 1 105 55 20 10 Brush", "refreshToolTipArea 1 1 101 52 3 4 Fixed",
                               "refreshToolTipArea 0 0 130 90 20 10 Brush", "refreshToolTipArea 1 0 101 52 3 4 Fixed"}));
}

TEST_F(ToolsToolTip, PropertyBarPlacesItsSeparator) {
  // A 400 × 20 property bar places a 10-point separator at (60, 13) and draws a 23-point
  // background; a second layout adds no children.
  tools::CIBar* bar = tools::CIBar::create();
  bar->setContentSize({400, 20});
  const scene::Rect line = bar->separatorSprite()->boundingBox();
  EXPECT_FLOAT_EQ(line.size.height, 10);
  EXPECT_EQ(bar->separatorSprite()->position(), (scene::Point{60, 13}));
  EXPECT_FLOAT_EQ(bar->backgroundSprite()->boundingBox().size.height, 23);
  EXPECT_FLOAT_EQ(bar->getSeparatorX(), 60);
  const std::size_t children = bar->children().size();
  bar->setContentSize({500, 30});
  EXPECT_EQ(bar->children().size(), children);
}

}  // namespace
