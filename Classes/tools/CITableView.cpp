/*
 * Splits touches between dragging rows and the base table's scrolling. touchBegan decides once per
 * touch, through m_dragging, whether the touch began on a cell's drag handle. The move, end and
 * cancel handlers check that flag: they either pass the touch to scene::TableView or move the
 * floating copy of the row. The floating cell comes from the data source and sits in the container
 * above the rows. It is dropped at the next touch, on release once the delegate has been told, or
 * on cancel.
 */
#include "CITableView.h"

#include "Touch.h"

namespace tools {

CITableView* CITableView::create(CITableViewDataSource* source, scene::Size size) {
  return create(source, size, nullptr);
}

CITableView* CITableView::create(CITableViewDataSource* source, scene::Size size, scene::Node* container) {
  auto* table = new CITableView;
  table->m_ciSource = source;
  table->scene::TableView::setDataSource(source);
  if (!table->initWithViewSize(size, container)) {
    table->release();
    return nullptr;
  }
  table->reloadData();
  return table;
}

void CITableView::setDataSource(CITableViewDataSource* source) {
  m_ciSource = source;
  scene::TableView::setDataSource(source);
}

void CITableView::setDelegate(CITableViewDelegate* delegate) {
  m_ciDelegate = delegate;
  setTableDelegate(delegate);
}

int CITableView::rowAt(scene::Point windowPoint) const {
  return indexFromOffset(container()->convertToNodeSpace(windowPoint));
}

bool CITableView::touchBegan(scene::Touch* touch) {
  const scene::Point p = convertToNodeSpace(touch->location());
  // Touches outside the visible view rectangle are refused, so a hidden table or one beside it
  // never claims them.
  if (!isVisible() || !scene::Rect(0, 0, m_viewSize.width, m_viewSize.height).contains(p)) return false;
  m_dragging = false;
  dropFloatingCell();
  const int row = rowAt(touch->location());
  // A touch between the rows or past them still scrolls the table.
  if (row < 0) return scene::TableView::touchBegan(touch);
  auto* cell = dynamic_cast<CITableViewCell*>(cellAtIndex(row));
  if (!cell) return false;
  m_dragging = cell->isTouchInDragArea(touch);
  if (!m_dragging) return scene::TableView::touchBegan(touch);
  scene::TableViewCell* floating = nullptr;
  {
    CallScope scope(*this);
    floating = m_ciSource ? m_ciSource->tableCellAtIndex(this, row) : nullptr;
  }
  if (floating) {
    m_floating = scene::RefPtr<scene::Node>(floating);
    if (floating->parent()) floating->removeFromParent(false);
    floating->setAnchorPoint(cell->anchorPoint());
    floating->setPosition(cell->position());
    container()->addChild(floating, 1);
  }
  m_current = m_previous = p;
  m_startIndex = row;
  return true;
}

void CITableView::followTouch(const scene::Touch* touch) {
  m_current = convertToNodeSpace(touch->location());
  if (m_floating) {
    const scene::Point at = m_floating->position();
    // Only the vertical change moves the floating cell, so it slides along its column: a touch
    // going from y 100 to y 130 raises it by 30.
    m_floating->setPosition(scene::Point{at.x, at.y + (m_current.y - m_previous.y)});
  }
  m_previous = m_current;
}

void CITableView::dropFloatingCell() {
  if (!m_floating) return;
  if (m_floating->parent() == container()) container()->removeChild(m_floating.get(), true);
  m_floating.reset();
}

void CITableView::touchMoved(scene::Touch* touch) {
  if (!m_dragging) {
    scene::TableView::touchMoved(touch);
    return;
  }
  followTouch(touch);
}

void CITableView::touchEnded(scene::Touch* touch) {
  if (!m_dragging) {
    scene::TableView::touchEnded(touch);
    return;
  }
  followTouch(touch);
  // This is -1 when the release falls outside every row, and it is passed to the delegate as is.
  m_endIndex = rowAt(touch->location());
  // The delegate reloads the rows; keep the table while it does.
  scene::RefPtr<scene::Ref> self(this);
  {
    CallScope scope(*this);
    if (m_ciDelegate) m_ciDelegate->tableCellMoved(m_startIndex, m_endIndex);
    dropFloatingCell();
  }
}

void CITableView::touchCancelled(scene::Touch* touch) {
  if (!m_dragging) {
    scene::TableView::touchCancelled(touch);
    return;
  }
  dropFloatingCell();
}

}  // namespace tools
