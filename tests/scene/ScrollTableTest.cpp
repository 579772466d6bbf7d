/*
 * Exercises scroll and table views in a headless scene: offset limits, reparenting into the
 * container, visibility, dragging with deceleration, touch claiming, and the table's row layout,
 * cell recycling, taps and reentrant reloads. Rows serves as both data source and delegate,
 * logging what the table asked and told so tests can compare call order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessScene.h"
#include "ScrollView.h"
#include "TableView.h"
#include "TouchDelegate.h"
#include "TouchDispatcher.h"
#include "TouchDriver.h"

namespace {

class SceneScrollTable : public scenetest::HeadlessScene {
 protected:
  tooltest::TouchDriver touches{view};
};

struct ScrollCounter : scene::ScrollViewDelegate {
  int scrolls = 0;
  void scrollViewDidScroll(scene::ScrollView*) override { ++scrolls; }
};

TEST_F(SceneScrollTable, OffsetLimitsComeFromViewAndContent) {
  scene::ScrollView* view = scene::ScrollView::create({200, 200});
  view->setContentSize({200, 400});
  // The lowest offset is the view height minus the content height, 200 − 400 = −200; the highest
  // is 0.
  EXPECT_FLOAT_EQ(view->minContainerOffset().y, -200);
  EXPECT_FLOAT_EQ(view->maxContainerOffset().y, 0);
  ScrollCounter counter;
  view->setDelegate(&counter);
  view->setContentOffset({0, -120});
  EXPECT_FLOAT_EQ(view->contentOffset().y, -120);
  // One setContentOffset gives one scrollViewDidScroll.
  EXPECT_EQ(counter.scrolls, 1);
}

TEST_F(SceneScrollTable, ChildrenGoToTheContainer) {
  scene::ScrollView* view = scene::ScrollView::create({200, 200});
  scene::Node* child = scene::Node::create();
  view->addChild(child, 2, 123456);
  // addChild on the view puts the child into its container, keeping the tag.
  EXPECT_EQ(child->parent(), view->container());
  EXPECT_EQ(view->container()->childByTag(123456), child);
}

TEST_F(SceneScrollTable, NodeVisibleWhenItsBoxMeetsTheView) {
  scene::ScrollView* view = scene::ScrollView::create({200, 200});
  view->setContentSize({200, 400});
  scene->addChild(view);
  scene::Node* low = scene::Node::create();
  low->setContentSize({50, 50});
  low->setPosition(scene::Point{0, 10});
  scene::Node* high = scene::Node::create();
  high->setContentSize({50, 50});
  high->setPosition(scene::Point{0, 300});
  view->addChild(low);
  view->addChild(high);
  // At offset 0 the view shows content y 0 to 200: low (10 to 60) meets it, high (300 to 350) does
  // not.
  EXPECT_TRUE(view->isNodeVisible(low));
  EXPECT_FALSE(view->isNodeVisible(high));
  // Offset −200 shows content 200 to 400, so the two swap.
  view->setContentOffset({0, -200});
  EXPECT_FALSE(view->isNodeVisible(low));
  EXPECT_TRUE(view->isNodeVisible(high));
}

TEST_F(SceneScrollTable, DragFollowsThenDeceleratesAndSettlesInRange) {
  scene::ScrollView* view = scene::ScrollView::create({200, 200});
  view->setDirection(scene::ScrollView::Direction::Vertical);
  view->setContentSize({200, 400});
  view->setContentOffset({0, -200});
  scene->addChild(view);
  touches.press(100, 50);
  touches.move(100, 80);
  // A 30-point upward drag moves −200 to −170.
  EXPECT_FLOAT_EQ(view->contentOffset().y, -170);
  touches.move(130, 120);
  // The move adds 40 in y (to −130) and 30 in x, which a vertical view ignores.
  EXPECT_FLOAT_EQ(view->contentOffset().y, -130) << "only the vertical part moves the content";
  EXPECT_FLOAT_EQ(view->contentOffset().x, 0);
  touches.release(130, 120);
  step();
  EXPECT_GT(view->contentOffset().y, -130) << "it keeps moving after release";
  for (int i = 0; i < 300; ++i) step();
  // After 300 steps the offset has come to rest within the limits −200 to 0.
  EXPECT_LE(view->contentOffset().y, 0);
  EXPECT_GE(view->contentOffset().y, -200);
}

struct Behind : scene::Ref, scene::TouchDelegate {
  int began = 0;
  bool touchBegan(scene::Touch*) override {
    ++began;
    return true;
  }
};

TEST_F(SceneScrollTable, ClaimsTouchesInItsViewWithoutSwallowingThem) {
  scene::ScrollView* view = scene::ScrollView::create({200, 200});
  view->setContentSize({200, 400});
  view->setPosition(scene::Point{100, 100});
  view->setContentOffset({0, -200});
  scene->addChild(view);
  scene::RefPtr<Behind> behind(new Behind);
  behind->release();
  // Registered separately with the touch dispatcher to see whether the view's claim stops the
  // touch reaching it.
  director.touchDispatcher().addTargetedDelegate(behind.get(), 10, true);
  touches.press(150, 150);
  touches.move(150, 190);
  touches.release(150, 190);
  EXPECT_EQ(behind->began, 1) << "the view claimed but did not swallow";
  // The 40-point drag moves −200 to −160.
  EXPECT_FLOAT_EQ(view->contentOffset().y, -160) << "the view scrolled meanwhile";
  scene::Touch* outside = scene::Touch::create(2, {50, 550}, {50, 50});
  // Its second point, (50, 50), lies outside the view's 100 to 300 square.
  EXPECT_FALSE(view->touchBegan(outside));
  scene->setVisible(false);
  scene::Touch* inside = scene::Touch::create(3, {150, 450}, {150, 150});
  // The point (150, 150) is inside, but the hidden scene makes the view refuse it.
  EXPECT_FALSE(view->touchBegan(inside)) << "a hidden ancestor hides the view";
}

// Rows of 50 × 200; the log records what the table asked and told.
struct Rows : scene::TableViewDataSource, scene::TableViewDelegate {
  int count = 6;
  bool reloadInsideCell = false;
  int cellCalls = 0;
  std::vector<std::string> log;
  scene::Size cellSizeForTable(scene::TableView*) override { return {200, 50}; }
  int numberOfCellsInTableView(scene::TableView*) override { return count; }
  // When reloadInsideCell is set, asks for a reload while the table is still building cells, to
  // test reentrancy; the flag is cleared first so it happens once.
  scene::TableViewCell* tableCellAtIndex(scene::TableView* table, int) override {
    ++cellCalls;
    if (reloadInsideCell) {
      reloadInsideCell = false;
      log.push_back("reload asked");
      table->reloadData();
      log.push_back("reload returned");
    }
    // Reuses a recycled cell when the table has one.
    scene::TableViewCell* cell = table->dequeueCell();
    if (!cell) cell = scene::TableViewCell::create();
    cell->setContentSize({200, 50});
    return cell;
  }
  void tableCellTouched(scene::TableView*, scene::TableViewCell* cell) override {
    log.push_back("touched " + std::to_string(cell->idx()));
  }
  void tableCellHighlight(scene::TableView*, scene::TableViewCell* cell) override {
    log.push_back("highlight " + std::to_string(cell->idx()));
  }
  void tableCellUnhighlight(scene::TableView*, scene::TableViewCell* cell) override {
    log.push_back("unhighlight " + std::to_string(cell->idx()));
  }
};

TEST_F(SceneScrollTable, RowsFillTopDown) {
  Rows rows;
  scene::TableView* table = scene::TableView::create(&rows, {200, 300});
  table->reloadData();
  // Rows fill from the top: row i sits at (5 − i) × 50, so row 0 at 250 and row 5 at 0 in a
  // 300-high table.
  EXPECT_FLOAT_EQ(table->offsetFromIndex(0).y, 250);
  EXPECT_FLOAT_EQ(table->offsetFromIndex(5).y, 0);
  ASSERT_NE(table->cellAtIndex(0), nullptr);
  EXPECT_FLOAT_EQ(table->cellAtIndex(0)->position().y, 250);
  // y 275 falls in row 0 (250 to 300), y 25 in row 5 (0 to 50).
  EXPECT_EQ(table->indexFromOffset({10, 275}), 0);
  EXPECT_EQ(table->indexFromOffset({10, 25}), 5);
  EXPECT_EQ(table->indexFromOffset({10, -1}), -1) << "below the rows";
  EXPECT_EQ(table->indexFromOffset({10, 301}), -1) << "above the rows";
}

TEST_F(SceneScrollTable, ReloadPutsTheTopRowsInView) {
  Rows rows;
  rows.count = 4;
  scene::TableView* table = scene::TableView::create(&rows, {200, 300});
  table->setContentOffset({0, 0});
  table->reloadData();
  // Four rows make 200 of content in a 300 view; an offset of 300 − 200 = 100 puts the rows at the
  // top.
  EXPECT_FLOAT_EQ(table->contentOffset().y, 100);
}

TEST_F(SceneScrollTable, OnlyRowsInViewHaveCellsAndLeavingCellsAreRecycled) {
  Rows rows;
  rows.count = 20;
  scene::TableView* table = scene::TableView::create(&rows, {200, 300});
  table->reloadData();
  // Twenty rows, but a 300 view holds six: rows 0 to 5 get cells.
  EXPECT_NE(table->cellAtIndex(5), nullptr);
  EXPECT_EQ(table->cellAtIndex(6), nullptr);
  const int made = rows.cellCalls;
  table->setContentOffset({0, table->contentOffset().y + 100});  // two rows further down
  EXPECT_EQ(table->cellAtIndex(0), nullptr);
  EXPECT_NE(table->cellAtIndex(7), nullptr);
  // Moving 100, two rows, shows rows 2 to 7: two new cells asked for, rows 0 and 1 recycled.
  EXPECT_EQ(rows.cellCalls, made + 2);
  EXPECT_EQ(table->container()->children().size(), 6u) << "recycled cells leave the container";
  table->updateCellAtIndex(-1);
  table->updateCellAtIndex(20);
  // Indices outside 0 to 19 ask the data source nothing.
  EXPECT_EQ(rows.cellCalls, made + 2);
}

TEST_F(SceneScrollTable, TapOnARowTouchesIt) {
  Rows rows;
  scene::TableView* table = scene::TableView::create(&rows, {200, 300});
  table->setTableDelegate(&rows);
  table->reloadData();
  scene->addChild(table);
  // With six rows, row 2 sits at (5 − 2) × 50 = 150.
  touches.tap(100, 175);  // row 2 spans y 150 to 200
  EXPECT_EQ(rows.log, (std::vector<std::string>{"highlight 2", "unhighlight 2", "touched 2"}));
}

TEST_F(SceneScrollTable, ReloadAskedInsideACellCallRunsOnceAfterIt) {
  Rows rows;
  scene::TableView* table = scene::TableView::create(&rows, {200, 300});
  rows.reloadInsideCell = true;
  rows.cellCalls = 0;
  table->reloadData();
  EXPECT_EQ(rows.log, (std::vector<std::string>{"reload asked", "reload returned"}));
  // The inner reload does not run inside the cell call, and tableCellAtIndex is called twelve
  // times.
  EXPECT_EQ(rows.cellCalls, 12) << "six rows, then six again after the reload";
  for (int i = 0; i < 6; ++i) EXPECT_NE(table->cellAtIndex(i), nullptr) << i;
}

}  // namespace
