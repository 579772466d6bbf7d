#include "Control.h"

#include <algorithm>

#include "Director.h"
#include "RefPtr.h"
#include "Touch.h"
#include "TouchDispatcher.h"

namespace scene {

bool Control::init() {
  setTouchMode(TouchMode::OneByOne);
  setTouchEnabled(true);
  return true;
}

void Control::registerWithTouchDispatcher() {
  Director::shared().touchDispatcher().addTargetedDelegate(this, touchPriority(), true);
}

void Control::setEnabled(bool enabled) {
  m_enabled = enabled;
  needsLayout();
}

void Control::setSelected(bool selected) {
  m_selected = selected;
  needsLayout();
}

void Control::setHighlighted(bool highlighted) {
  m_highlighted = highlighted;
  needsLayout();
}

void Control::removeTarget(const void* target, unsigned events) {
  for (auto& t : m_targets) {
    if (t.target == target) t.events &= ~events;
  }
  std::erase_if(m_targets, [](const Target& t) { return t.events == 0; });
}

void Control::sendActionsForControlEvents(unsigned events) {
  // A target may release the control or change the table from its action.
  RefPtr<Ref> self(this);
  for (unsigned bit = 1; bit != 0 && bit <= events; bit <<= 1) {
    if (!(events & bit)) continue;
    const std::vector<Target> targets = m_targets;
    for (const auto& t : targets) {
      if (t.events & bit) t.call(this, bit);
    }
  }
}

bool Control::isTouchInside(const Touch* touch) const {
  // The bounding box in the parent's space is the content rectangle in the control's own space
  // (nodes have no rotation); a control scaled to nothing covers nothing.
  if (m_scaleX == 0 || m_scaleY == 0) return false;
  const Point p = convertToNodeSpace(touch->location());
  return Rect(0, 0, m_contentSize.width, m_contentSize.height).contains(p);
}

Point Control::touchLocation(const Touch* touch) const { return convertToNodeSpace(touch->location()); }

bool Control::hasVisibleParents() const {
  for (const Node* n = this; n; n = n->parent()) {
    if (!n->isVisible()) return false;
  }
  return true;
}

}  // namespace scene
