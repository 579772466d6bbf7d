// The background panel: the grid, the zoom slider and label, choosing, and the list file.

#include "ListPanels.h"
#include "ToolsFixture.h"

namespace {

using tools::BackgroundPanel;

class BackgroundPanelTest : public tooltest::ToolsFixture<800, 600> {
 protected:
  // Builds a panel through makeBackgroundPanel with the given number of names over the fixture's
  // root, resources and this fake view. The height defaults to 300.
  BackgroundPanel* make(int names, float width, float height = 300) {
    return tooltest::makeBackgroundPanel(root, resources, view, names, width, height);
  }
  tooltest::FakeDrawView view;
};

TEST_F(BackgroundPanelTest, GridHasAtLeastOneColumn) {
  BackgroundPanel* panel = make(5, 240);
  EXPECT_EQ(panel->columns(), 2);
  ASSERT_NE(panel->scrollView(), nullptr);
  // Five names at two columns need three rows, and the container height is expected to be 244.
  EXPECT_FLOAT_EQ(panel->scrollView()->container()->contentSize().height, 244);
  ASSERT_NE(panel->thumbnail(4), nullptr);
  // Index 4 starts the third and last row, so it sits in the first column at the bottom of the
  // container.
  EXPECT_EQ(panel->thumbnail(4)->position(), (scene::Point{46, 46}));
  EXPECT_EQ(panel->thumbnail(5), nullptr);

  BackgroundPanel* narrow = make(5, 80);
  EXPECT_EQ(narrow->columns(), 1);
  // At one column every thumbnail shares the first column's x.
  EXPECT_EQ(narrow->thumbnail(4)->position().x, 46);

  // A second layout neither re-reads the list nor adds a grid.
  panel->setContentSize({240, 320});
  int scrolls = 0;
  // Counting children tagged kScrollViewTag shows that a second setContentSize reuses the existing
  // grid.
  for (const auto& child : panel->children()) scrolls += child->tag() == BackgroundPanel::kScrollViewTag;
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(panel->names().size(), 5u);
}

TEST_F(BackgroundPanelTest, ZoomLabelTruncatesTheSlidersPercentage) {
  BackgroundPanel* panel = make(1, 240);
  // Layout reads the fake view's backgroundZoom, which is 1 by default and gives 100%.
  EXPECT_EQ(panel->zoomLabel()->string(), "100%") << "set from the document at layout";
  // Values are expected to clamp: 7 shows 500% and 0.1 shows 20%. 0.29 shows 28% because the
  // percentage is truncated rather than rounded.
  panel->setZoomValue(7);
  EXPECT_EQ(panel->zoomLabel()->string(), "500%");
  panel->setZoomValue(0.1f);
  EXPECT_EQ(panel->zoomLabel()->string(), "20%");
  panel->setZoomValue(0.29f);
  EXPECT_EQ(panel->zoomLabel()->string(), "28%");
  view.backgroundZoom = 2;
  // A negative value is expected to fall back to the document's zoom, here 2, shown as 200%.
  panel->setZoomValue(-1);
  EXPECT_EQ(panel->zoomLabel()->string(), "200%");
}

TEST_F(BackgroundPanelTest, SliderDragPreviewsThenCommitsOnce) {
  BackgroundPanel* panel = make(1, 240);
  tools::CCMyControlSlider* slider = panel->zoomSlider();
  view.calls.clear();
  // Each slider change previews with commit 0. A touch-up, inside or outside, commits the current
  // value once with commit 1.
  slider->setValue(1.5f);
  slider->setValue(2.0f);
  slider->sendActionsForControlEvents(scene::Control::kEventTouchUpOutside);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"setBackgroundZoom 1.5 0", "setBackgroundZoom 2 0",
                                                  "setBackgroundZoom 2 1"}));
  view.calls.clear();
  slider->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_EQ(view.calls, std::vector<std::string>{"setBackgroundZoom 2 1"});
}

TEST_F(BackgroundPanelTest, ThumbnailsBelowTheViewAreDisabledFromTheStart) {
  // View 222 points over a 396-point grid of five rows: rows 0 and 1 whole, row 2 cut, 3 and 4 out.
  BackgroundPanel* panel = make(10, 240, 280);
  ASSERT_FLOAT_EQ(panel->scrollView()->viewSize().height, 222);
  EXPECT_TRUE(panel->thumbnail(0)->isEnabled());
  EXPECT_TRUE(panel->thumbnail(4)->isEnabled()) << "partly visible";
  EXPECT_FALSE(panel->thumbnail(6)->isEnabled());
  EXPECT_FALSE(panel->thumbnail(9)->isEnabled());

  view.calls.clear();
  // Choosing index 4 sends bg4.png and index 0 is expected to send null. The disabled index 8
  // sends nothing, and getBackgroundName still reports bg4.png afterwards.
  panel->onBackgroundBtn(panel->thumbnail(4));
  panel->onBackgroundBtn(panel->thumbnail(0));
  panel->onBackgroundBtn(panel->thumbnail(8));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"setBackgroundImage bg4.png 1 1", "setBackgroundImage null 1 1"}));
  EXPECT_STREQ(panel->getBackgroundName(), "bg4.png");
}

TEST_F(BackgroundPanelTest, ListIsWhiteSpaceSeparatedTokens) {
  // Spaces, tabs, blank lines and CRLF all separate names, and empty text gives no names.
  EXPECT_EQ(BackgroundPanel::readNames("a b\n\n  c\td\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(BackgroundPanel::readNames("").empty());
  BackgroundPanel* panel = BackgroundPanel::create();
  // A panel built directly has no list file, so the grid is empty and the container is only 16
  // points high.
  panel->setContentSize({240, 300});
  EXPECT_TRUE(panel->names().empty()) << "no list file";
  EXPECT_FLOAT_EQ(panel->scrollView()->container()->contentSize().height, 16);
}

}  // namespace
