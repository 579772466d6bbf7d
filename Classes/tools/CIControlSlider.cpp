#include "CIControlSlider.h"

#include <algorithm>

#include "InterfaceImages.h"
#include "Touch.h"

namespace tools {

namespace {
constexpr scene::Color3B kPressedThumb{166, 166, 166};
constexpr scene::Color3B kWhite{255, 255, 255};

scene::Rect unite(scene::Rect a, scene::Rect b) {
  const float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  const float x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return scene::Rect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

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

bool CIControlSlider::initWithSprites(scene::Sprite* background, scene::Sprite* progress, scene::Sprite* thumb) {
  if (!scene::Control::init() || !background || !progress || !thumb) return false;
  m_anchor = {0.5f, 0.5f};
  setBackgroundSprite(background);
  setProgressSprite(progress);
  setThumbSprite(thumb);
  const scene::Size size = unite(background->boundingBox(), thumb->boundingBox()).size;
  setContentSize(size);
  background->setAnchorPoint({0.5f, 0.5f});
  background->setPosition(scene::Point{size.width / 2, size.height / 2});
  addChild(background);
  progress->setAnchorPoint({0.5f, 0});
  progress->setPosition(scene::Point{size.width / 2, 0});
  addChild(progress);
  thumb->setPosition(scene::Point{size.width / 2, 0});
  addChild(thumb);
  m_minimum = 0;
  m_maximum = 1;
  setValue(0);
  return true;
}

void CIControlSlider::setValue(float value) {
  m_value = std::clamp(value, m_minimum, m_maximum);
  needsLayout();
  sendActionsForControlEvents(kEventValueChanged);
}

void CIControlSlider::setMinimumValue(float value) {
  m_minimum = value;
  m_minimumAllowed = value;
  if (m_minimum >= m_maximum) m_maximum = m_minimum + 1.0f;
  setValue(m_value);
}

void CIControlSlider::setMaximumValue(float value) {
  m_maximum = value;
  m_maximumAllowed = value;
  if (m_maximum <= m_minimum) m_minimum = m_maximum - 1.0f;
  setValue(m_value);
}

void CIControlSlider::setEnabled(bool enabled) {
  scene::Control::setEnabled(enabled);
  if (m_thumb) m_thumb->setOpacity(enabled ? 255 : 128);
}

void CIControlSlider::needsLayout() {
  if (!m_thumb || !m_progress || !m_background) return;
  const float height = m_background->contentSize().height;
  const float y = (m_value - m_minimum) / (m_maximum - m_minimum) * height;
  m_thumb->setPosition(scene::Point{m_thumb->position().x, y});
}

bool CIControlSlider::isTouchInside(const scene::Touch* touch) const {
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
  p.y = std::clamp(p.y, 0.0f, height);
  return p;
}

float CIControlSlider::valueForLocation(float y) const {
  const float height = m_background ? m_background->contentSize().height : 0;
  const float value = m_minimum + (m_maximum - m_minimum) * (height > 0 ? y / height : 0);
  return std::max(std::min(value, m_maximumAllowed), m_minimumAllowed);
}

bool CIControlSlider::touchBegan(scene::Touch* touch) {
  if (!isTouchInside(touch) || !isEnabled() || !hasVisibleParents()) return false;
  setSelected(true);
  m_thumb->setColor(kPressedThumb);
  setValue(valueForLocation(locationFromTouch(touch).y));
  return true;
}

void CIControlSlider::touchMoved(scene::Touch* touch) { setValue(valueForLocation(locationFromTouch(touch).y)); }

void CIControlSlider::touchEnded(scene::Touch*) {
  if (isSelected()) setValue(valueForLocation(m_thumb->position().y));
  m_thumb->setColor(kWhite);
  setSelected(false);
}

}  // namespace tools
