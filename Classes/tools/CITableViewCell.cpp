/*
 * Keeps a row's drag handle and background in step with the row's size and selection.
 * setDragEnabled creates or removes the handle. setContentSize places the handle 17 points from
 * the right edge, centred vertically, and redraws the normal background. setSelected swaps the
 * picture of both the handle and the background.
 */
#include "CITableViewCell.h"

#include "InterfaceImages.h"

namespace tools {

CITableViewCell::~CITableViewCell() {
  if (m_dragArea) m_dragArea->removeFromParent(true);
}

void CITableViewCell::setDragEnabled(bool enabled) {
  m_dragEnabled = enabled;
  if (enabled && !m_dragArea) {
    m_dragArea = scene::RefPtr<DragArea>(DragArea::create());
    addChild(m_dragArea.get(), 1);
  } else if (!enabled && m_dragArea) {
    m_dragArea->removeFromParent(true);
    m_dragArea.reset();
  }
}

bool CITableViewCell::isTouchInDragArea(const scene::Touch* touch) const {
  return m_dragEnabled && m_dragArea && m_dragArea->isTouchInside(touch);
}

void CITableViewCell::showBackground(const char* image) {
  // One background, its picture swapped on every layout and selection.
  if (!m_background) {
    m_background = interfaceSprite(image);
    addChild(m_background, 0);
  } else {
    m_background->setTexture(interfaceTexture(image));
  }
  scaleToSize(m_background, m_contentSize);
  m_background->setPosition(scene::Point{m_contentSize.width / 2, m_contentSize.height / 2});
}

void CITableViewCell::setSelected(bool selected) {
  if (m_dragArea) m_dragArea->setSelected(selected);
  showBackground(selected ? "layer_cell_selected.png" : "layer_cell_normal.png");
}

void CITableViewCell::setContentSize(scene::Size size) {
  scene::TableViewCell::setContentSize(size);
  if (m_dragEnabled && m_dragArea) {
    m_dragArea->setAnchorPoint({0.5f, 0.5f});
    // With a width of 320, the handle's centre sits at x 303, so its 15-point box spans 295.5 to
    // 310.5.
    m_dragArea->setPosition(scene::Point{size.width - 17, size.height / 2});
    m_dragArea->setContentSize({15, 15});
  }
  showBackground("layer_cell_normal.png");
}

}  // namespace tools
