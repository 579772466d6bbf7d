#pragma once
// A table whose rows can be dragged to a new place by the handle at their right end. A touch on
// a handle floats a second cell of that row (from the data source) above the rows, which follows
// the touch up and down; on release the delegate hears tableCellMoved(start row, row under the
// drop point or -1), and reordering is its work. Any other touch is the plain table's.
// create() hands the caller the one reference.

#include "CITableViewCell.h"
#include "CITableViewDataSource.h"
#include "CITableViewDelegate.h"
#include "TableView.h"

namespace tools {

class CITableView : public scene::TableView {
 public:
  // Owned by the caller: not autoreleased.
  static CITableView* create(CITableViewDataSource* source, scene::Size size);
  static CITableView* create(CITableViewDataSource* source, scene::Size size, scene::Node* container);

  void setDataSource(CITableViewDataSource* source);
  CITableViewDataSource* getDataSource() const { return m_ciSource; }
  void setDelegate(CITableViewDelegate* delegate);
  CITableViewDelegate* getDelegate() const { return m_ciDelegate; }

  bool touchBegan(scene::Touch* touch) override;
  void touchMoved(scene::Touch* touch) override;
  void touchEnded(scene::Touch* touch) override;
  void touchCancelled(scene::Touch* touch) override;

  bool isDraggingRow() const { return m_dragging; }
  scene::Node* floatingCell() const { return m_floating.get(); }

 protected:
  CITableView() = default;

 private:
  int rowAt(scene::Point windowPoint) const;
  void followTouch(const scene::Touch* touch);
  void dropFloatingCell();

  CITableViewDataSource* m_ciSource = nullptr;
  CITableViewDelegate* m_ciDelegate = nullptr;
  int m_startIndex = -1, m_endIndex = -1;
  bool m_dragging = false;
  scene::RefPtr<scene::Node> m_floating;
  scene::Point m_current, m_previous;
};

}  // namespace tools
