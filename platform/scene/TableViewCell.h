#pragma once
// A row of a table view. The table sets its index while it shows the cell and resets it to -1
// when the cell is recycled.

#include "Node.h"

namespace scene {

class TableViewCell : public Node {
 public:
  static constexpr int kInvalidIndex = -1;

  static TableViewCell* create() { return autoreleased(new TableViewCell); }

  int idx() const { return m_idx; }
  void setIdx(int idx) { m_idx = idx; }
  void reset() { m_idx = kInvalidIndex; }

 protected:
  TableViewCell() = default;

 private:
  int m_idx = kInvalidIndex;
};

}  // namespace scene
