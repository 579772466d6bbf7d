/*
 * Makes the scene slider run upright, so the value maps to height along the background instead of
 * width. Both create overloads end in initWithSprites; on failure the new slider is released and
 * nullptr returned, otherwise it comes back autoreleased. The layout, hit test and touch-to-value
 * overrides all use the background's height as the track length, so the thumb position and the
 * touch value stay on the same scale.
 */
#include "CIControlSlider.h"

#include <algorithm>

#include "InterfaceImages.h"
#include "Touch.h"

namespace tools {

CIControlSlider* CIControlSlider::create(const char* backgroundFile, const char* progressFile, const char* thumbFile) {
  return create(interfaceSprite(backgroundFile), interfaceSprite(progressFile), interfaceSprite(thumbFile));
}

CIControlSlider* CIControlSlider::create(scene::Sprite* background, scene::Sprite* progress, scene::Sprite* thumb) {
  auto* slider = new CIControlSlider;
  if (!slider->initWithSprites(background, progress, thumb)) {
    slider->release();
    return nullptr;
  }
  return scene::autoreleased(slider);
}

// The scene slider sizes the control and adds the sprites; the progress and the thumb then stand
// on the bottom edge's middle instead of the left edge's.
bool CIControlSlider::initWithSprites(scene::Sprite* background, scene::Sprite* progress, scene::Sprite* thumb) {
  if (!scene::ControlSlider::initWithSprites(background, progress, thumb)) return false;
  const scene::Size size = contentSize();
  progress->setAnchorPoint({0.5f, 0});
  progress->setPosition(scene::Point{size.width / 2, 0});
  thumb->setPosition(scene::Point{size.width / 2, 0});
  needsLayout();
  return true;
}

void CIControlSlider::needsLayout() {
  // Returns early until all three sprites are set, so a layout that arrives before they exist
  // changes nothing.
  if (!m_thumb || !m_progress || !m_background) return;
  const float height = m_background->contentSize().height;
  // The value's fraction of the range times the background height, e.g. value 25 in 0 to 100 with
  // a height of 200 puts the thumb at y 50.
  const float y = (m_value - m_minimum) / (m_maximum - m_minimum) * height;
  m_thumb->setPosition(scene::Point{m_thumb->position().x, y});
}

bool CIControlSlider::isTouchInside(const scene::Touch* touch) const {
  // boundingBox is in the parent's space, so the touch is converted there before the test.
  const scene::Point p = parent() ? parent()->convertToNodeSpace(touch->location()) : touch->location();
  scene::Rect box = boundingBox();
  const float thumbHeight = m_thumb ? m_thumb->contentSize().height : 0;
  box.origin.y -= thumbHeight / 2;
  box.size.height += thumbHeight;
  return box.contains(p);
}

scene::Point CIControlSlider::locationFromTouch(const scene::Touch* touch) const {
  scene::Point p = touchLocation(touch);
  const float height = m_background ? m_background->contentSize().height : 0;
  // Touches past either end count as the end, e.g. y -20 becomes 0 and y 250 becomes 200 on a
  // 200-high background.
  p.y = std::clamp(p.y, 0.0f, height);
  return p;
}

float CIControlSlider::valueForLocation(scene::Point location) const {
  const float height = m_background ? m_background->contentSize().height : 0;
  // A zero-height background gives fraction 0 and avoids dividing by zero; y 50 over height 200
  // gives 0.25, which the base turns into a value.
  return valueForFraction(height > 0 ? location.y / height : 0);
}

}  // namespace tools
