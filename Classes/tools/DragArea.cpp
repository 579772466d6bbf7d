/*
 * Draws a drag handle as one icon scaled to the handle's size, and answers whether a touch falls
 * inside it. A resize and a selection change both redraw the icon, and m_selected decides whether
 * the selected or the normal picture is used.
 */
#include "DragArea.h"

#include "InterfaceImages.h"
#include "Touch.h"

namespace tools {

void DragArea::showIcon(const char* image) {
  // One icon, its picture swapped: a new sprite per call would pile up.
  if (!m_icon) {
    m_icon = interfaceSprite(image);
    addChild(m_icon);
  } else {
    m_icon->setTexture(interfaceTexture(image));
  }
  scaleToSize(m_icon, m_contentSize);
  m_icon->setPosition(scene::Point{m_contentSize.width / 2, m_contentSize.height / 2});
}

void DragArea::setContentSize(scene::Size size) {
  scene::Node::setContentSize(size);
  showIcon(m_selected ? "layer_cell_move_selected.png" : "layer_cell_move_normal.png");
}

void DragArea::setSelected(bool selected) {
  m_selected = selected;
  showIcon(selected ? "layer_cell_move_selected.png" : "layer_cell_move_normal.png");
}

bool DragArea::isTouchInside(const scene::Touch* touch) const {
  // The touch is converted into handle space, so the test holds wherever the row sits.
  const scene::Point p = convertToNodeSpace(touch->location());
  return scene::Rect(0, 0, m_contentSize.width, m_contentSize.height).contains(p);
}

}  // namespace tools
