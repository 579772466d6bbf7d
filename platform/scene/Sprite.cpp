/*
 * Builds sprites from a cached or a given texture and draws the texture rectangle as one textured
 * quad the size of the content, mapping the rectangle to texture coordinates and applying the
 * flips by swapping them.
 */
#include "Sprite.h"

#include "TextureCache.h"
#include "internal/TexturedQuads.h"

namespace scene {

Sprite::Sprite() { m_anchor = {0.5f, 0.5f}; }

Sprite* Sprite::create(const std::string& file) {
  Texture2D* texture = TextureCache::shared().addImage(file);
  return texture ? createWithTexture(texture) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
  auto* sprite = new Sprite;
  sprite->initWithTexture(texture);
  return autoreleased(sprite);
}

bool Sprite::initWithTexture(Texture2D* texture) {
  setTexture(texture);
  return texture != nullptr;
}

void Sprite::setTexture(Texture2D* texture) {
  m_texture = RefPtr<Texture2D>(texture);
  setContentSize(texture ? texture->contentSize() : Size{});
  m_rect = Rect(0, 0, m_contentSize.width, m_contentSize.height);
}

void Sprite::setTextureRect(Rect rect) {
  m_rect = rect;
  setContentSize(rect.size);
}

void Sprite::draw() {
  if (!m_texture) return;
  detail::TexturedQuads quad;
  // Texture row 0 is the top edge: t runs downward.
  const Size whole = m_texture->contentSize();
  float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
  // A texture with a zero side keeps the whole 0..1 range rather than dividing by zero. The rect's
  // y counts up from the bottom, so t is mirrored: in a 200-high texture, rect y 0..50 gives t
  // 0.75..1, the bottom rows.
  if (whole.width > 0 && whole.height > 0) {
    s0 = m_rect.minX() / whole.width;
    s1 = m_rect.maxX() / whole.width;
    t0 = 1 - m_rect.maxY() / whole.height;
    t1 = 1 - m_rect.minY() / whole.height;
  }
  if (m_flipX) std::swap(s0, s1);
  if (m_flipY) std::swap(t0, t1);
  quad.add(Rect(0, 0, m_contentSize.width, m_contentSize.height), s0, t0, s1, t1);
  quad.draw(*m_texture, m_colour, m_opacity);
}

}  // namespace scene
