#pragma once

#include "ScrollViewDelegate.h"

namespace scene {

class TableView;
class TableViewCell;

// Touches and recycling of a table's rows.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual void tableCellTouched(TableView*, TableViewCell*) {}
  virtual void tableCellHighlight(TableView*, TableViewCell*) {}
  virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
  virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

}  // namespace scene
