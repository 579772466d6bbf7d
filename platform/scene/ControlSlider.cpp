/*
 * Implements the slider. The value setters clamp and store the value, then needsLayout moves the
 * thumb to the value's fraction of the track and crops the progress sprite to that width. The
 * touch handlers map a touch to a track x, then to a value, and pass it through setValue, so each
 * touch step sends value changed. The three sprites are held in RefPtrs and also added as
 * children.
 */
#include "ControlSlider.h"

#include <algorithm>

#include "Touch.h"

namespace scene {

namespace {
constexpr Color3B kPressedThumb{166, 166, 166};
constexpr Color3B kWhite{255, 255, 255};

// Smallest rectangle holding both: for (0, 0, 100, 20) and (-10, -5, 30, 30) it gives (-10, -5,
// 110, 30).
Rect unite(Rect a, Rect b) {
  const float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  const float x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb) {
  auto* slider = new ControlSlider;
  if (!slider->initWithSprites(background, progress, thumb)) {
    // Gives back the creation reference, since no caller will get this slider.
    slider->release();
    return nullptr;
  }
  return autoreleased(slider);
}

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile) {
  Sprite* background = Sprite::create(backgroundFile);
  Sprite* progress = Sprite::create(progressFile);
  Sprite* thumb = Sprite::create(thumbFile);
  // A failed load of any one picture returns null before a slider is built.
  if (!background || !progress || !thumb) return nullptr;
  return create(background, progress, thumb);
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb) {
  if (!Control::init() || !background || !progress || !thumb) return false;
  m_anchor = {0.5f, 0.5f};
  m_background = RefPtr<Sprite>(background);
  m_progress = RefPtr<Sprite>(progress);
  m_thumb = RefPtr<Sprite>(thumb);
  // The content size covers track and thumb together, so a thumb taller than the track makes the
  // slider taller.
  const Rect box = unite(background->boundingBox(), thumb->boundingBox());
  setContentSize(box.size);
  const Size size = box.size;
  background->setAnchorPoint({0.5f, 0.5f});
  background->setPosition(Point{size.width / 2, size.height / 2});
  addChild(background);
  progress->setAnchorPoint({0, 0.5f});
  // Left-anchored at x 0, so cropping its texture rect widens it rightward from the slider's left
  // edge.
  progress->setPosition(Point{0, size.height / 2});
  addChild(progress);
  thumb->setPosition(Point{0, size.height / 2});
  addChild(thumb);
  m_minimum = 0;
  m_maximum = 1;
  m_minimumAllowed = 0;
  m_maximumAllowed = 1;
  // Places the thumb at the minimum; this also sends value changed, before any target can have
  // been added.
  setValue(m_minimum);
  return true;
}

void ControlSlider::setValue(float value) {
  // Clamped to [minimum, maximum], not to the allowed range; only values taken from a touch also
  // pass through the allowed limits.
  m_value = std::clamp(value, m_minimum, m_maximum);
  needsLayout();
  sendActionsForControlEvents(kEventValueChanged);
}

void ControlSlider::setMinimumValue(float minimum) {
  m_minimum = minimum;
  m_minimumAllowed = minimum;
  // For example, a minimum of 5 with a maximum of 1 lifts the maximum to 6; the current value is
  // then clamped again.
  if (m_minimum >= m_maximum) m_maximum = m_minimum + 1.0f;
  setValue(m_value);
}

void ControlSlider::setMaximumValue(float maximum) {
  m_maximum = maximum;
  m_maximumAllowed = maximum;
  if (m_maximum <= m_minimum) m_minimum = m_maximum - 1.0f;
  setValue(m_value);
}

void ControlSlider::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (m_thumb) m_thumb->setOpacity(enabled ? 255 : 128);
}

bool ControlSlider::isTouchInside(const Touch* touch) const {
  // Tested in the parent's space: a slider with a box starting at x 0, 200 wide, and a 20-wide
  // thumb accepts x from -10 to 210.
  const Point p = parent() ? parent()->convertToNodeSpace(touch->location()) : touch->location();
  Rect box = boundingBox();
  const float thumbWidth = m_thumb ? m_thumb->contentSize().width : 0;
  box.origin.x -= thumbWidth / 2;
  box.size.width += thumbWidth;
  return box.contains(p);
}

Point ControlSlider::locationFromTouch(const Touch* touch) const {
  Point p = touchLocation(touch);
  const float track = m_background ? m_background->contentSize().width : 0;
  // The track width is the background's content width; with no background the track is 0 and x
  // clamps to 0.
  p.x = std::clamp(p.x, 0.0f, track);
  return p;
}

float ControlSlider::valueForLocation(Point location) const {
  const float track = m_background ? m_background->contentSize().width : 0;
  // Example: track 200, x 50, range 0 to 10 gives fraction 0.25 and value 2.5.
  return valueForFraction(track > 0 ? location.x / track : 0);
}

float ControlSlider::valueForFraction(float fraction) const {
  const float value = m_minimum + fraction * (m_maximum - m_minimum);
  // The allowed limits apply after the range. If the allowed minimum is above the allowed maximum,
  // the minimum wins, since max is applied last.
  return std::max(std::min(value, m_maximumAllowed), m_minimumAllowed);
}

void ControlSlider::needsLayout() {
  if (!m_background || !m_progress || !m_thumb) return;
  const float track = m_background->contentSize().width;
  // An empty range puts the thumb at the start instead of dividing by zero.
  const float fraction = m_maximum > m_minimum ? (m_value - m_minimum) / (m_maximum - m_minimum) : 0;
  const float x = fraction * track;
  m_thumb->setPosition(Point{x, m_thumb->position().y});
  const Texture2D* texture = m_progress->texture();
  // The crop keeps the texture's full height and falls back to the sprite's height when there is
  // no texture.
  const float height = texture ? texture->contentSize().height : m_progress->contentSize().height;
  m_progress->setTextureRect(Rect(0, 0, x, height));
}

bool ControlSlider::touchBegan(Touch* touch) {
  if (!isTouchInside(touch) || !isEnabled() || !hasVisibleParents()) return false;
  // Selected marks a drag in progress; touchEnded recomputes the value only while it is set.
  setSelected(true);
  m_thumb->setColor(kPressedThumb);
  setValue(valueForLocation(locationFromTouch(touch)));
  return true;
}

void ControlSlider::touchMoved(Touch* touch) { setValue(valueForLocation(locationFromTouch(touch))); }

void ControlSlider::touchEnded(Touch*) {
  // Reads the value back from the thumb's x, so the final value matches where the thumb was drawn;
  // this sends value changed once more.
  if (isSelected()) setValue(valueForLocation(m_thumb->position()));
  m_thumb->setColor(kWhite);
  setSelected(false);
}

}  // namespace scene
