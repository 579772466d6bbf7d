#include "ProgressTimer.h"

#include <algorithm>

#include "internal/TexturedQuads.h"

namespace scene {

namespace {

// One axis of the bar in the unit square: a span of the grown length around the midpoint,
// pushed back inside [0, 1] when it sticks out.
std::pair<float, float> span(float midpoint, float rate, float fraction) {
  const float half = ((1 - rate) + fraction * rate) / 2;
  float lo = midpoint - half, hi = midpoint + half;
  if (lo < 0) hi -= lo, lo = 0;
  if (hi > 1) lo -= hi - 1, hi = 1;
  return {std::max(lo, 0.0f), hi};
}

}  // namespace

ProgressTimer::ProgressTimer() { m_anchor = {0.5f, 0.5f}; }

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
  auto* timer = new ProgressTimer;
  if (!timer->initWithSprite(sprite)) {
    delete timer;
    return nullptr;
  }
  return autoreleased(timer);
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
  if (!sprite) return false;
  m_sprite = RefPtr<Sprite>(sprite);
  setContentSize(sprite->contentSize());
  return true;
}

void ProgressTimer::setPercentage(float percentage) { m_percentage = std::clamp(percentage, 0.0f, 100.0f); }

Rect ProgressTimer::shownRect() const {
  const float fraction = m_percentage / 100;
  const auto [x0, x1] = span(m_midpoint.x, m_changeRate.x, fraction);
  const auto [y0, y1] = span(m_midpoint.y, m_changeRate.y, fraction);
  const Size size = m_contentSize;
  return Rect(x0 * size.width, y0 * size.height, (x1 - x0) * size.width, (y1 - y0) * size.height);
}

void ProgressTimer::draw() {
  Texture2D* texture = m_sprite ? m_sprite->texture() : nullptr;
  if (!texture || m_percentage <= 0) return;
  const Rect shown = shownRect();
  if (shown.size.width <= 0 || shown.size.height <= 0) return;
  // The shown part maps into the sprite's own part of its texture.
  const Rect part = m_sprite->textureRect();
  const Size whole = texture->contentSize();
  if (whole.width <= 0 || whole.height <= 0 || m_contentSize.width <= 0 || m_contentSize.height <= 0) return;
  const float kx = part.size.width / m_contentSize.width, ky = part.size.height / m_contentSize.height;
  const float s0 = (part.minX() + shown.minX() * kx) / whole.width;
  const float s1 = (part.minX() + shown.maxX() * kx) / whole.width;
  // Texture row 0 is the top edge: t runs downward.
  const float t0 = 1 - (part.minY() + shown.maxY() * ky) / whole.height;
  const float t1 = 1 - (part.minY() + shown.minY() * ky) / whole.height;
  detail::TexturedQuads quad;
  quad.add(shown, s0, t0, s1, t1);
  quad.draw(*texture, m_sprite->color(), m_sprite->opacity());
}

}  // namespace scene
