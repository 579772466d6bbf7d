/*
 * Implements the push button. Changes of enabled, selected or highlighted state, and of the
 * preferred size, all end in needsLayout, which picks the background to show, sizes the button and
 * centres that background. The touch handlers drive the highlight, which also starts the zoom
 * action, and send the control events. The state map owns the backgrounds; m_shown only points at
 * one of them.
 */
#include "ControlButton.h"

#include "ScaleTo.h"
#include "Touch.h"

namespace scene {

ControlButton::ControlButton() { m_anchor = {0.5f, 0.5f}; }

ControlButton* ControlButton::create(Scale9Sprite* normalBackground) {
  auto* button = new ControlButton;
  button->init();
  if (normalBackground) button->setBackgroundSpriteForState(normalBackground, kStateNormal);
  return autoreleased(button);
}

bool ControlButton::init() { return Control::init(); }

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, State state) {
  if (auto it = m_backgrounds.find(state); it != m_backgrounds.end()) {
    // Forget the shown pointer first, so needsLayout below treats the replacement as new instead
    // of keeping a pointer to the removed sprite.
    if (it->second.get() == m_shown) m_shown = nullptr;
    it->second->removeFromParent(true);
    m_backgrounds.erase(it);
  }
  if (sprite) {
    // A new background takes the button's current opacity so it matches the others.
    sprite->setOpacity(opacity());
    m_backgrounds.emplace(state, RefPtr<Scale9Sprite>(sprite));
  }
  needsLayout();
}

Scale9Sprite* ControlButton::backgroundSpriteForState(State state) const {
  auto it = m_backgrounds.find(state);
  return it == m_backgrounds.end() ? nullptr : it->second.get();
}

void ControlButton::setPreferredSize(Size size) {
  m_preferred = size;
  needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  if (!m_zoomOnTouchDown) return;
  // Only an enabled, unselected button being highlighted targets 1.1; every other case goes back
  // to 1.0. The running zoom is stopped first so two ScaleTo actions never overlap.
  const float scale = highlighted && isEnabled() && !isSelected() ? 1.1f : 1.0f;
  stopActionByTag(kZoomActionTag);
  // Already at the target scale: no action is started.
  if (scaleX() == scale && scaleY() == scale) return;
  Action* zoom = ScaleTo::create(0.05f, scale);
  zoom->setTag(kZoomActionTag);
  runAction(zoom);
}

void ControlButton::setOpacity(std::uint8_t value) {
  Tinted::setOpacity(value);
  for (auto& [state, sprite] : m_backgrounds) sprite->setOpacity(value);
}

void ControlButton::setColor(Color3B colour) {
  Tinted::setColor(colour);
  for (auto& [state, sprite] : m_backgrounds) sprite->setColor(colour);
}

void ControlButton::needsLayout() {
  Scale9Sprite* normal = backgroundSpriteForState(kStateNormal);
  Scale9Sprite* shown = nullptr;
  if (!isEnabled()) {
    shown = backgroundSpriteForState(kStateDisabled);
  } else if (isHighlighted()) {
    shown = backgroundSpriteForState(kStateHighlighted);
  } else if (isSelected()) {
    shown = backgroundSpriteForState(kStateSelected);
  }
  if (!shown) shown = normal;
  Size size = m_preferred;
  // A zero or negative preferred dimension falls back to the normal background's original size, or
  // to zero when there is none.
  if (size.width <= 0 || size.height <= 0) size = normal ? normal->originalSize() : Size{};
  setContentSize(size);
  if (shown != m_shown) {
    if (m_shown) m_shown->removeFromParent(false);
    m_shown = shown;
    // The shown background sits behind the button's other children at z -1; the previous one is
    // only detached, since the map still holds it.
    if (m_shown) addChild(m_shown, -1);
  }
  if (m_shown) {
    m_shown->setPreferredSize(size);
    m_shown->setAnchorPoint({0.5f, 0.5f});
    m_shown->setPosition(Point{size.width / 2, size.height / 2});
  }
}

bool ControlButton::touchBegan(Touch* touch) {
  // Most touches miss: the hit test first.
  if (!isEnabled() || !isTouchInside(touch) || !hasVisibleParents()) return false;
  // Marks that this button claimed the touch; touchMoved sends drag events only while it is set.
  m_pushed = true;
  setHighlighted(true);
  sendActionsForControlEvents(kEventTouchDown);
  return true;
}

void ControlButton::touchMoved(Touch* touch) {
  // Disabled, not claimed, or selected: at most the highlight is dropped, and no drag event goes
  // out.
  if (!isEnabled() || !m_pushed || isSelected()) {
    if (isHighlighted()) setHighlighted(false);
    return;
  }
  const bool inside = isTouchInside(touch);
  if (inside && !isHighlighted()) {
    setHighlighted(true);
    sendActionsForControlEvents(kEventDragEnter);
  } else if (inside) {
    sendActionsForControlEvents(kEventDragInside);
  } else if (isHighlighted()) {
    setHighlighted(false);
    sendActionsForControlEvents(kEventDragExit);
  } else {
    sendActionsForControlEvents(kEventDragOutside);
  }
}

void ControlButton::touchEnded(Touch* touch) {
  m_pushed = false;
  setHighlighted(false);
  sendActionsForControlEvents(isTouchInside(touch) ? kEventTouchUpInside : kEventTouchUpOutside);
}

void ControlButton::touchCancelled(Touch*) {
  m_pushed = false;
  setHighlighted(false);
  sendActionsForControlEvents(kEventTouchCancel);
}

}  // namespace scene
