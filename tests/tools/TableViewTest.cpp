/*
 * Tests row dragging in CITableView, with Layers acting as both data source and delegate and
 * logging touched rows and moves as text. The 200 × 300 table shows rows of 50 from the top, so
 * row i spans window y 300 − 50(i + 1) to 300 − 50i and row 1's handle is at (183, 225). A press
 * on a handle starts a row drag that adds a floating cell to the container and follows the touch
 * vertically. On release it reports the start row and the row under the drop, or −1 below the
 * rows; other touches report the touched row.
 */
#include <string>
#include <vector>

#include "CITableView.h"
#include "RefPtr.h"
#include "TextureCache.h"
#include "ToolsFixture.h"

namespace {

using tools::CITableViewCell;
using Lines = std::vector<std::string>;

// Rows of 200 × 50 with their handles at (183, 25); what the table reported, in order.
struct Layers : tools::CITableViewDataSource, tools::CITableViewDelegate {
  // Read by numberOfCellsInTableView; table() sets it before the table asks for its rows.
  int count = 6;
  // Applied only to newly made cells; a dequeued cell keeps the setting it was made with.
  bool dragEnabled = true;
  Lines log;
  scene::Size cellSizeForTable(scene::TableView*) override { return {200, 50}; }
  int numberOfCellsInTableView(scene::TableView*) override { return count; }
  scene::TableViewCell* tableCellAtIndex(scene::TableView* table, int) override {
    // Reuses a cell the table has set aside; a dequeued cell of another type fails the cast, and a
    // new cell is made.
    auto* cell = dynamic_cast<CITableViewCell*>(table->dequeueCell());
    if (!cell) {
      cell = CITableViewCell::create();
      cell->setDragEnabled(dragEnabled);
      cell->setContentSize({200, 50});
    }
    return cell;
  }
  void tableCellTouched(scene::TableView*, scene::TableViewCell* cell) override {
    log.push_back("touched " + std::to_string(cell->idx()));
  }
  void tableCellMoved(int start, int end) override {
    log.push_back("moved " + std::to_string(start) + " " + std::to_string(end));
  }
};

class ToolsTableView : public tooltest::ToolsFixture<> {
 protected:
  tools::CITableView* table(int rows, bool drag = true) {
    layers.count = rows;
    layers.dragEnabled = drag;
    // adopt takes over the reference from create, so owned keeps this table alive for the test; a
    // later call replaces it.
    owned = scene::RefPtr<tools::CITableView>::adopt(tools::CITableView::create(&layers, {200, 300}));
    // The same Layers instance answers as delegate, so touches and moves land in layers.log.
    owned->setDelegate(&layers);
    root->addChild(owned.get());
    return owned.get();
  }
  Layers layers;
  scene::RefPtr<tools::CITableView> owned;
};

TEST_F(ToolsTableView, HandleDragReportsStartAndDropRows) {
  tools::CITableView* t = table(6);
  touches.press(183, 225);  // row 1's handle
  ASSERT_TRUE(t->isDraggingRow());
  touches.move(190, 150);
  ASSERT_NE(t->floatingCell(), nullptr);
  EXPECT_FLOAT_EQ(t->floatingCell()->position().x, 0) << "sideways motion leaves x alone";
  // The floating cell starts at row 1's lower edge, y 200, and follows the touch down by 225 − 150
  // = 75, ending at 125.
  EXPECT_FLOAT_EQ(t->floatingCell()->position().y, 200 - 75);
  touches.release(190, 75);
  // The drop at y 75 lies in row 4 (y 50 to 100), so the drag from row 1 reports 1 and 4.
  EXPECT_EQ(layers.log, Lines{"moved 1 4"});
  EXPECT_FLOAT_EQ(t->contentOffset().y, 0) << "a handle drag does not scroll";
}

TEST_F(ToolsTableView, DropBelowTheRowsReportsMinusOne) {
  table(4);
  touches.press(183, 225);
  // Four rows fill y 100 to 300, so y 50 lies under none of them.
  touches.release(183, 50);
  EXPECT_EQ(layers.log, Lines{"moved 1 -1"});
}

TEST_F(ToolsTableView, CancelledDragReportsNothingAndLeavesNoFloatingCell) {
  tools::CITableView* t = table(6);
  const std::size_t before = t->container()->children().size();
  touches.press(183, 225);
  touches.move(183, 150);
  // Moving the dragged row adds exactly one node, the floating cell, to the container.
  EXPECT_EQ(t->container()->children().size(), before + 1);
  touches.cancel(183, 150);
  EXPECT_TRUE(layers.log.empty());
  // The cancel removes that cell again and reports no move.
  EXPECT_EQ(t->container()->children().size(), before);
}

TEST_F(ToolsTableView, TouchesOffTheHandleOrWithoutDragTouchTheRow) {
  table(6);
  // x 100 is left of the handle, so the tap reaches row 1 as a plain touch.
  touches.tap(100, 225);
  EXPECT_EQ(layers.log, Lines{"touched 1"});
  layers.log.clear();
  // Taken off the stage, so only the new table without dragging takes the next tap.
  owned->removeFromParent();
  table(6, false);
  // The tap lands on the handle's spot, but with dragging off the cell has no handle, so the row
  // is touched.
  touches.tap(183, 225);
  EXPECT_EQ(layers.log, Lines{"touched 1"});
}

TEST_F(ToolsTableView, SelectionSwapsBackgroundAndHandleIcon) {
  tools::CITableView* t = table(6);
  auto* cell = dynamic_cast<CITableViewCell*>(t->cellAtIndex(0));
  ASSERT_NE(cell, nullptr);
  scene::TextureCache& cache = scene::TextureCache::shared();
  const std::size_t children = cell->children().size();
  cell->setSelected(true);
  // Textures come from the shared cache, so addImage with the same file yields the texture to
  // compare against.
  EXPECT_EQ(cell->background()->texture(), cache.addImage("layer_cell_selected.png"));
  EXPECT_EQ(cell->dragArea()->icon()->texture(), cache.addImage("layer_cell_move_selected.png"));
  cell->setSelected(false);
  EXPECT_EQ(cell->background()->texture(), cache.addImage("layer_cell_normal.png"));
  EXPECT_EQ(cell->dragArea()->icon()->texture(), cache.addImage("layer_cell_move_normal.png"));
  // Both selection changes swap textures in place rather than adding sprites.
  EXPECT_EQ(cell->children().size(), children) << "swapped, not piled up";
  EXPECT_EQ(cell->dragArea()->position(), (scene::Point{183, 25}));
  cell->setDragEnabled(false);
  // Turning dragging off removes the handle from the cell.
  EXPECT_EQ(cell->dragArea(), nullptr);
}

}  // namespace
