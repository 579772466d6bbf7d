/*
 * Checks the vertical scroll bar of CIScrollView in a 200 × 200 view over 400-high content. The
 * thumb's height is the share of content in view (100), and its centre follows the offset as 100 ×
 * (0 − offset) / 200 + 50, from 150 with the top in view to 50 at the bottom. Touches in the strip
 * at x 192 jump the content to the touch, and dragging the content moves the thumb along with it.
 * The bar is built only for vertical content taller than the view, and a cut in content after it
 * exists must still leave finite positions.
 */
#include <cmath>

#include "CIScrollView.h"
#include "ToolsFixture.h"

namespace {

class ToolsScrollView : public tooltest::ToolsFixture<> {
 protected:
  // A 200 × 200 view at the origin over content 400 high, its top in view.
  tools::CIScrollView* view(bool bar = true, float content = 400) {
    tools::CIScrollView* v = tools::CIScrollView::create({200, 200}, nullptr);
    v->setDirection(scene::ScrollView::Direction::Vertical);
    v->setContentSize({200, content});
    // minContainerOffset().y is 200 − 400 = −200 here, which puts the content's top at the view's
    // top.
    v->setContentOffset({0, v->minContainerOffset().y});
    if (bar) v->setScrollBarEnabled(true);
    root->addChild(v);
    return v;
  }
};

TEST_F(ToolsScrollView, ThumbShowsTheShareOfContentInView) {
  tools::CIScrollView* v = view();
  ASSERT_NE(v->thumb(), nullptr);
  EXPECT_FLOAT_EQ(v->thumb()->preferredSize().height, 100);
  // Offset −200 gives 100 × 200 / 200 + 50 = 150.
  EXPECT_FLOAT_EQ(v->thumb()->position().y, 150);
  EXPECT_FLOAT_EQ(v->track()->preferredSize().height, 210);
  // The thumb is a child of the view itself, not of the scrolling container, so it stays put while
  // content moves.
  EXPECT_EQ(v->thumb()->parent(), v) << "the bar does not scroll";
  EXPECT_EQ(v->childByTag(tools::CIScrollView::kThumbTag), v->thumb());
}

TEST_F(ToolsScrollView, BarTouchesScrollUnderTheThumb) {
  tools::CIScrollView* v = view();
  const struct {
    float y, offset, thumb;
  } cases[] = {{200, -200, 150}, {0, 0, 50}, {100, -100, 100}};
  // A touch at window y maps to offset −y: y 200 gives −200 and thumb 150, while y 0 gives 0 and
  // thumb 50.
  for (const auto& c : cases) {
    touches.tap(192, c.y);
    EXPECT_FLOAT_EQ(v->contentOffset().y, c.offset) << "touch at " << c.y;
    EXPECT_FLOAT_EQ(v->thumb()->position().y, c.thumb) << "touch at " << c.y;
  }
}

TEST_F(ToolsScrollView, ContentDragMovesTheThumbAlong) {
  tools::CIScrollView* v = view();
  touches.press(100, 100);
  touches.move(100, 150);
  // Moving the press 50 up shifts the offset from −200 to −150, and the thumb to 100 × 150 / 200 +
  // 50 = 125.
  EXPECT_FLOAT_EQ(v->contentOffset().y, -150);
  EXPECT_FLOAT_EQ(v->thumb()->position().y, 125);
  touches.release(100, 150);
  // Runs the deceleration after release; the offset must settle inside −200..0 with the thumb
  // still matching it.
  for (int i = 0; i < 200; ++i) tool.step();
  const float y = v->contentOffset().y;
  EXPECT_GE(y, -200);
  EXPECT_LE(y, 0);
  EXPECT_NEAR(v->thumb()->position().y, 100 * (0 - y) / 200 + 50, 1e-3) << "the thumb followed the deceleration";
}

TEST_F(ToolsScrollView, WithoutABarItsStripIsClaimedAndChangesNothing) {
  tools::CIScrollView* v = view(false);
  // The touch is at x 192, inside the strip the bar would use; with no bar the view still claims
  // it, but the offset stays at −200.
  scene::Touch* touch = scene::Touch::create(1, {192, 500}, {192, 100});
  EXPECT_TRUE(v->touchBegan(touch));
  v->touchEnded(touch);
  EXPECT_FLOAT_EQ(v->contentOffset().y, -200);
}

TEST_F(ToolsScrollView, HorizontalOrShortContentBuildsNoBar) {
  tools::CIScrollView* flat = tools::CIScrollView::create({200, 200}, nullptr);
  flat->setDirection(scene::ScrollView::Direction::Horizontal);
  flat->setContentSize({400, 400});
  flat->setScrollBarEnabled(true);
  EXPECT_EQ(flat->thumb(), nullptr);
  // Content 150 high fits the 200-high view, so no thumb is built either.
  EXPECT_EQ(view(true, 150)->thumb(), nullptr);
}

TEST_F(ToolsScrollView, ContentCutAfterTheBarWasBuiltPutsTheThumbAtTheTop) {
  tools::CIScrollView* v = view();
  // Scrolls to offset 0 first, so the cut below starts from a moved position.
  touches.tap(192, 0);
  v->setContentSize({200, 150});
  // The content now fits the view, so the scroll range is negative; the thumb must still get a
  // finite position, the top value 150, and a later bar touch must give a finite offset.
  v->updateScrollBar(false);
  EXPECT_TRUE(std::isfinite(v->thumb()->position().y));
  EXPECT_FLOAT_EQ(v->thumb()->position().y, 150);
  touches.tap(192, 30);
  EXPECT_TRUE(std::isfinite(v->contentOffset().y));
}

TEST_F(ToolsScrollView, ChildWithTheThumbsTagGoesToTheContainer) {
  tools::CIScrollView* v = view();
  scene::Node* child = scene::Node::create();
  // Only the view's own thumb lives outside the container; a caller's child with the same tag
  // still goes into the container.
  v->addChild(child, 0, tools::CIScrollView::kThumbTag);
  EXPECT_EQ(child->parent(), v->container());
}

}  // namespace
