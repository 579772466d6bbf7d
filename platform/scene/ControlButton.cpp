#include "ControlButton.h"

#include <algorithm>

#include "Director.h"
#include "Touch.h"
#include "TouchDispatcher.h"

namespace scene {

ControlButton::ControlButton() { m_anchor = {0.5f, 0.5f}; }

ControlButton* ControlButton::create(Scale9Sprite* normalBackground) {
  auto* button = new ControlButton;
  button->init();
  if (normalBackground) button->setBackgroundSpriteForState(normalBackground, kStateNormal);
  return autoreleased(button);
}

bool ControlButton::init() {
  setTouchMode(TouchMode::OneByOne);
  setTouchEnabled(true);
  return true;
}

void ControlButton::registerWithTouchDispatcher() {
  Director::shared().touchDispatcher().addTargetedDelegate(this, touchPriority(), true);
}

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, State state) {
  if (auto it = m_backgrounds.find(state); it != m_backgrounds.end()) {
    if (it->second.get() == m_shown) m_shown = nullptr;
    it->second->removeFromParent(true);
    m_backgrounds.erase(it);
  }
  if (sprite) m_backgrounds.emplace(state, RefPtr<Scale9Sprite>(sprite));
  refresh();
}

Scale9Sprite* ControlButton::backgroundSpriteForState(State state) const {
  auto it = m_backgrounds.find(state);
  return it == m_backgrounds.end() ? nullptr : it->second.get();
}

void ControlButton::setPreferredSize(Size size) {
  m_preferred = size;
  refresh();
}

void ControlButton::setEnabled(bool enabled) {
  m_enabled = enabled;
  refresh();
}

void ControlButton::setSelected(bool selected) {
  m_selected = selected;
  refresh();
}

void ControlButton::setHighlighted(bool highlighted) {
  m_highlighted = highlighted;
  refresh();
}

void ControlButton::refresh() {
  Scale9Sprite* normal = backgroundSpriteForState(kStateNormal);
  Scale9Sprite* shown = normal;
  auto pick = [&](State state) {
    if (Scale9Sprite* s = backgroundSpriteForState(state)) shown = s;
  };
  if (!m_enabled) {
    pick(kStateDisabled);
  } else if (m_selected) {
    pick(kStateHighlighted);
    pick(kStateSelected);
  } else if (m_highlighted) {
    pick(kStateHighlighted);
  }
  Size size = m_preferred;
  if (size.width <= 0 || size.height <= 0) size = normal ? normal->originalSize() : Size{};
  setContentSize(size);
  if (shown != m_shown) {
    if (m_shown) m_shown->removeFromParent(false);
    m_shown = shown;
    if (m_shown) addChild(m_shown, -1);
  }
  if (m_shown) {
    m_shown->setPreferredSize(size);
    m_shown->setAnchorPoint({0.5f, 0.5f});
    m_shown->setPosition({size.width / 2, size.height / 2});
  }
}

void ControlButton::removeTarget(const void* target, unsigned events) {
  for (auto& t : m_targets) {
    if (t.target == target) t.events &= ~events;
  }
  std::erase_if(m_targets, [](const Target& t) { return t.events == 0; });
}

void ControlButton::sendEvent(unsigned event) {
  RefPtr<Ref> self(this);
  const std::vector<Target> targets = m_targets;
  for (const auto& t : targets) {
    if (t.events & event) t.call(this, event);
  }
}

bool ControlButton::isInside(const Touch* touch) const {
  const Point p = convertToNodeSpace(touch->location());
  return Rect(0, 0, m_contentSize.width, m_contentSize.height).contains(p);
}

bool ControlButton::isShownWithAncestors() const {
  for (const Node* n = this; n; n = n->parent()) {
    if (!n->isVisible()) return false;
  }
  return true;
}

bool ControlButton::touchBegan(Touch* touch) {
  if (!m_enabled || !isShownWithAncestors() || !isInside(touch)) return false;
  setHighlighted(true);
  sendEvent(kEventTouchDown);
  return true;
}

void ControlButton::touchMoved(Touch* touch) {
  const bool inside = isInside(touch);
  setHighlighted(inside);
  if (inside) sendEvent(kEventDragInside);
}

void ControlButton::touchEnded(Touch* touch) {
  setHighlighted(false);
  sendEvent(isInside(touch) ? kEventTouchUpInside : kEventTouchUpOutside);
}

void ControlButton::touchCancelled(Touch*) { setHighlighted(false); }

}  // namespace scene
