/*
 * Keeps a running sum of row heights, from which it derives the content height, the row under a
 * point and each row's position. showRowsInView recycles the cells outside the visible rows and
 * asks the data source for the rows that lack one. Cells move between m_used, whose rows m_indices
 * lists, and m_freed, which dequeueCell draws from. Calls out to the data source or delegate run
 * inside a CallScope, which keeps the table alive and holds back reloadData until the outermost
 * call returns.
 */
#include "TableView.h"

#include <algorithm>

#include "Touch.h"

namespace scene {

TableView::CallScope::CallScope(TableView& table) : m_table(table) {
  // The retain keeps the table alive if a callee drops it; the release in the destructor comes
  // after the deferred reload.
  m_table.retain();
  ++m_table.m_calls;
}

TableView::CallScope::~CallScope() {
  if (--m_table.m_calls == 0 && m_table.m_reloadPending) {
    m_table.m_reloadPending = false;
    m_table.reloadNow();
  }
  m_table.release();
}

TableView* TableView::create(TableViewDataSource* source, Size size, Node* container) {
  auto* table = new TableView;
  table->m_source = source;
  if (!table->initWithViewSize(size, container)) {
    table->release();
    return nullptr;
  }
  table->updateCellPositions();
  table->updateContentSize();
  return autoreleased(table);
}

bool TableView::initWithViewSize(Size size, Node* container) {
  if (!ScrollView::initWithViewSize(size, container)) return false;
  setDirection(Direction::Vertical);
  return true;
}

void TableView::updateCellPositions() {
  // Positions always start with 0, so numberOfCells is size - 1; heights 40 and 60 give [0, 40,
  // 100].
  m_positions.assign(1, 0.0f);
  if (!m_source) return;
  CallScope scope(*this);
  const int count = std::max(0, m_source->numberOfCellsInTableView(this));
  float at = 0;
  for (int i = 0; i < count; ++i) {
    at += m_source->tableCellSizeForIndex(this, i).height;
    m_positions.push_back(at);
  }
}

void TableView::updateContentSize() {
  setContentSize({m_viewSize.width, m_positions.back()});
  // min.y puts the container's top at the view's top.
  setContentOffset({0, minContainerOffset().y});
}

int TableView::indexFromOffset(Point offset) const {
  const int count = numberOfCells();
  if (count == 0) return -1;
  // Top-down: distance from the container's top.
  const float fromTop = contentSize().height - offset.y;
  if (fromTop < 0 || fromTop > m_positions.back()) return -1;
  // upper_bound finds the first row end past fromTop. With positions [0, 40, 100] and height 100,
  // y 70 gives fromTop 30 and row 0; y 0 gives fromTop 100, past every entry, which the clamp
  // turns into row 1.
  auto it = std::upper_bound(m_positions.begin(), m_positions.end(), fromTop);
  int idx = int(it - m_positions.begin()) - 1;
  return std::clamp(idx, 0, count - 1);
}

Point TableView::offsetFromIndex(int idx) const {
  if (idx < 0 || idx >= numberOfCells()) return {0, 0};
  return {0, contentSize().height - m_positions[std::size_t(idx) + 1]};
}

TableViewCell* TableView::cellAtIndex(int idx) const {
  for (const auto& cell : m_used) {
    if (cell->idx() == idx) return cell.get();
  }
  return nullptr;
}

TableViewCell* TableView::dequeueCell() {
  if (m_freed.empty()) return nullptr;
  RefPtr<TableViewCell> cell = m_freed.front();
  m_freed.erase(m_freed.begin());
  // The retain balances the autorelease, so the caller gets a live cell after the local reference
  // lets go.
  cell->retain();
  return autoreleased(cell.get());
}

void TableView::recycle(TableViewCell* cell) {
  // keep holds the cell across the delegate call and the moves between lists below.
  RefPtr<TableViewCell> keep(cell);
  if (m_tableDelegate) {
    CallScope scope(*this);
    m_tableDelegate->tableCellWillRecycle(this, cell);
  }
  // Dropping m_touched stops a later touch end or move from reporting a recycled cell.
  if (m_touched == cell) m_touched = nullptr;
  m_freed.push_back(keep);
  std::erase(m_used, keep);
  m_indices.erase(cell->idx());
  cell->reset();
  if (cell->parent() == m_container.get()) m_container->removeChild(cell, true);
}

void TableView::placeCell(TableViewCell* cell, int idx) {
  cell->setAnchorPoint({0, 0});
  cell->setPosition(offsetFromIndex(idx));
  cell->setIdx(idx);
  if (cell->parent() != m_container.get()) {
    if (cell->parent()) cell->removeFromParent(false);
    m_container->addChild(cell);
  }
  if (std::find(m_used.begin(), m_used.end(), RefPtr<TableViewCell>(cell)) == m_used.end()) m_used.emplace_back(cell);
  m_indices.insert(idx);
  // A freed cell that the data source returns without dequeueCell leaves m_freed here, so it is
  // never in both lists.
  std::erase(m_freed, RefPtr<TableViewCell>(cell));
}

void TableView::updateCellAtIndex(int idx) {
  if (idx < 0 || idx >= numberOfCells() || !m_source) return;
  // Recycling first lets the data source dequeue that very cell.
  if (TableViewCell* old = cellAtIndex(idx)) recycle(old);
  TableViewCell* cell = nullptr;
  {
    CallScope scope(*this);
    cell = m_source->tableCellAtIndex(this, idx);
  }
  if (cell) placeCell(cell, idx);
}

void TableView::showRowsInView() {
  const int count = numberOfCells();
  // The container's y range in view, measured from the container's top.
  const float height = contentSize().height;
  // Example: height 100, view 50 and offset -50 (min.y) give viewBottom 50 and a from-top range of
  // 0..50. first is row 0 (its end, 40, is past 0) and last is row 1 (its start, 40, is before
  // 50), so both rows get cells.
  const float viewBottom = -contentOffset().y, viewTop = viewBottom + m_viewSize.height;
  const float fromTopStart = height - viewTop, fromTopEnd = height - viewBottom;
  // Rows in view: the first whose end lies below the start, through the last that begins above
  // the end.
  const auto rowsBegin = m_positions.begin();
  const int first = int(std::upper_bound(rowsBegin + 1, m_positions.end(), fromTopStart) - (rowsBegin + 1));
  const int last = int(std::lower_bound(rowsBegin, m_positions.end() - 1, fromTopEnd) - rowsBegin) - 1;
  // A copy, since recycle erases from m_used.
  const std::vector<RefPtr<TableViewCell>> used = m_used;
  for (const auto& cell : used) {
    if (cell->idx() < first || cell->idx() > last || cell->idx() >= count) recycle(cell.get());
  }
  for (int i = std::max(first, 0); i <= std::min(last, count - 1); ++i) {
    if (!m_indices.count(i)) updateCellAtIndex(i);
  }
}

void TableView::didScroll() {
  // While a reload waits inside a call, the rows are about to be laid out again, so none are
  // filled now.
  if (m_calls == 0 || !m_reloadPending) showRowsInView();
  ScrollView::didScroll();
}

void TableView::reloadData() {
  if (m_calls > 0) {
    m_reloadPending = true;
    return;
  }
  reloadNow();
}

void TableView::reloadNow() {
  // Its own scope makes a reload asked for by a recycle callback or by the data source wait until
  // this one ends.
  CallScope scope(*this);
  const std::vector<RefPtr<TableViewCell>> used = m_used;
  for (const auto& cell : used) recycle(cell.get());
  m_indices.clear();
  m_used.clear();
  updateCellPositions();
  updateContentSize();
}

bool TableView::touchBegan(Touch* touch) {
  if (!ScrollView::touchBegan(touch)) return false;
  const int idx = indexFromOffset(m_container->convertToNodeSpace(touch->location()));
  m_touched = idx < 0 ? nullptr : cellAtIndex(idx);
  if (m_touched && m_tableDelegate) {
    CallScope scope(*this);
    m_tableDelegate->tableCellHighlight(this, m_touched);
  }
  return true;
}

void TableView::touchMoved(Touch* touch) {
  ScrollView::touchMoved(touch);
  // Once the touch counts as moved it is a scroll, not a tap: the highlight is withdrawn and
  // touchEnded reports nothing.
  if (m_touched && isTouchMoved()) {
    TableViewCell* cell = std::exchange(m_touched, nullptr);
    if (m_tableDelegate) {
      CallScope scope(*this);
      m_tableDelegate->tableCellUnhighlight(this, cell);
    }
  }
}

void TableView::touchEnded(Touch* touch) {
  if (TableViewCell* cell = std::exchange(m_touched, nullptr)) {
    RefPtr<TableViewCell> keep(cell);
    // Only a release inside the view rectangle unhighlights and touches the cell; a release
    // outside makes no call.
    if (m_tableDelegate && viewRect().contains(touch->location())) {
      CallScope scope(*this);
      m_tableDelegate->tableCellUnhighlight(this, cell);
      m_tableDelegate->tableCellTouched(this, cell);
    }
  }
  ScrollView::touchEnded(touch);
}

void TableView::touchCancelled(Touch* touch) {
  if (TableViewCell* cell = std::exchange(m_touched, nullptr)) {
    if (m_tableDelegate) {
      CallScope scope(*this);
      m_tableDelegate->tableCellUnhighlight(this, cell);
    }
  }
  ScrollView::touchCancelled(touch);
}

}  // namespace scene
