#pragma once

#include "Geometry.h"

namespace scene {

class TableView;
class TableViewCell;

// Rows of a table view: their number, sizes and cells. tableCellAtIndex returns a cell the table
// may keep (a dequeued one or a new autoreleased one).
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual Size tableCellSizeForIndex(TableView* table, int) { return cellSizeForTable(table); }
  virtual Size cellSizeForTable(TableView*) { return {}; }
  virtual TableViewCell* tableCellAtIndex(TableView* table, int idx) = 0;
  virtual int numberOfCellsInTableView(TableView* table) = 0;
};

}  // namespace scene
