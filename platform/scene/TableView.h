#pragma once
// A vertical scroll view of rows, filled top-down: row 0 at the top of the container, row sizes
// from the data source. Only the rows in view have cells; cells leaving the view are recycled,
// and dequeueCell hands one back to the data source. reloadData recycles every cell, lays the
// rows out again and puts the offset at min.y, so the top rows are in view. A tap without
// scrolling highlights the row, then unhighlights and touches it.
//
// The data source and delegate are not owned. A reload asked for while the table is reloading or
// inside one of its data-source or delegate calls runs once after the outermost of them.

#include <set>
#include <vector>

#include "RefPtr.h"
#include "ScrollView.h"
#include "TableViewCell.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

namespace scene {

class TableView : public ScrollView {
 public:
  static TableView* create(TableViewDataSource* source, Size size, Node* container = nullptr);
  bool initWithViewSize(Size size, Node* container) override;

  void setDataSource(TableViewDataSource* source) { m_source = source; }
  TableViewDataSource* dataSource() const { return m_source; }
  // Also the scroll view's delegate.
  void setTableDelegate(TableViewDelegate* delegate) {
    m_tableDelegate = delegate;
    setDelegate(delegate);
  }
  TableViewDelegate* tableDelegate() const { return m_tableDelegate; }

  void reloadData();
  // Rebuilds one row's cell; -1 or past the end does nothing.
  void updateCellAtIndex(int idx);
  // The cell showing the row, or null when the row is off screen.
  TableViewCell* cellAtIndex(int idx) const;
  // A recycled cell, or null.
  TableViewCell* dequeueCell();
  // The row at a point of the container's space, -1 outside the rows.
  int indexFromOffset(Point offset) const;
  // The container position of the row's bottom-left corner.
  Point offsetFromIndex(int idx) const;
  int numberOfCells() const { return int(m_positions.empty() ? 0 : m_positions.size() - 1); }

  bool touchBegan(Touch* touch) override;
  void touchMoved(Touch* touch) override;
  void touchEnded(Touch* touch) override;
  void touchCancelled(Touch* touch) override;

 protected:
  TableView() = default;
  void didScroll() override;

  // Counts the table's outgoing calls: a reload asked for during one waits for its end.
  class CallScope {
   public:
    explicit CallScope(TableView& table);
    ~CallScope();

   private:
    TableView& m_table;
  };

 private:
  void updateCellPositions();
  void updateContentSize();
  void showRowsInView();
  void recycle(TableViewCell* cell);
  void placeCell(TableViewCell* cell, int idx);
  void reloadNow();

  TableViewDataSource* m_source = nullptr;
  TableViewDelegate* m_tableDelegate = nullptr;
  std::vector<float> m_positions;  // row i spans [m_positions[i], m_positions[i + 1]] from the top
  std::vector<RefPtr<TableViewCell>> m_used;
  std::vector<RefPtr<TableViewCell>> m_freed;
  std::set<int> m_indices;
  TableViewCell* m_touched = nullptr;
  int m_calls = 0;
  bool m_reloadPending = false;
};

}  // namespace scene
