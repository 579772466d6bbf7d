#pragma once

#include "TableViewDelegate.h"

namespace tools {

// The table's delegate, told also of a finished drag: the start row and the row under the drop
// point (-1 when none).
class CITableViewDelegate : public scene::TableViewDelegate {
 public:
  virtual void tableCellMoved(int startIndex, int endIndex) = 0;
};

}  // namespace tools
