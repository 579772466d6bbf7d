/*
 * Draws a texture as a three-by-three grid of quads. slices turns the cap insets along one axis
 * into four target positions and four texture fractions, shrinking both caps in proportion when
 * they do not fit. draw combines the x and y results into nine quads and issues them in one
 * TexturedQuads draw with the sprite's colour and opacity.
 */
#include "Scale9Sprite.h"

#include <algorithm>
#include <array>

#include "TextureCache.h"
#include "internal/TexturedQuads.h"

namespace scene {

namespace {

// Slice edges along one axis: target positions and texture fractions of the four boundaries.
struct Axis {
  std::array<float, 4> at;
  std::array<float, 4> tex;
};

// Example: picture 100, capStart 20, capLength 60, target 30 gives caps of 20 and 20 and fractions
// 0.2 and 0.8; the caps total 40, which is over 30, so they scale by 0.75 to 15, and the positions
// become 0, 15, 15, 30.
Axis slices(float picture, float capStart, float capLength, float target) {
  float low = std::clamp(capStart, 0.0f, picture);
  // high is capped at picture minus low, so the two caps never overlap in the picture.
  float high = std::clamp(picture - capStart - capLength, 0.0f, picture - low);
  // Fractions are taken before scaling, so shrunk caps still show their whole part of the picture.
  const float lowTex = low / picture, highTex = (picture - high) / picture;
  // The second test skips the division when both caps are zero.
  if (low + high > target && low + high > 0) {
    const float scale = target / (low + high);
    low *= scale;
    high *= scale;
  }
  return {{0, low, target - high, target}, {0, lowTex, highTex, 1}};
}

}  // namespace

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
  Texture2D* texture = TextureCache::shared().addImage(file);
  if (!texture) return nullptr;
  // Insets covering the whole picture give zero caps, so all nine quads stretch as one picture.
  return createWithTexture(texture, Rect(0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh())));
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, Rect capInsets) {
  Texture2D* texture = TextureCache::shared().addImage(file);
  return texture ? createWithTexture(texture, capInsets) : nullptr;
}

Scale9Sprite* Scale9Sprite::createWithTexture(Texture2D* texture, Rect capInsets) {
  if (!texture) return nullptr;
  auto* sprite = new Scale9Sprite;
  // RefPtr takes a reference of its own, so the sprite keeps the cached texture alive.
  sprite->m_texture = RefPtr<Texture2D>(texture);
  sprite->m_insets = capInsets;
  // Starts at the picture's size, where the nine slices meet without stretching.
  sprite->setContentSize(texture->contentSize());
  return autoreleased(sprite);
}

void Scale9Sprite::draw() {
  if (!m_texture) return;
  const Size picture = m_texture->contentSize();
  const Axis x = slices(picture.width, m_insets.origin.x, m_insets.size.width, m_contentSize.width);
  // Rows count from the top: the first row of slices is the picture's top.
  const Axis y = slices(picture.height, m_insets.origin.y, m_insets.size.height, m_contentSize.height);
  detail::TexturedQuads quads;
  for (int row = 0; row < 3; ++row) {
    // Slice positions run down from the top, while node y grows upward, so each edge is subtracted
    // from the content height.
    const float top = m_contentSize.height - y.at[std::size_t(row)];
    const float bottom = m_contentSize.height - y.at[std::size_t(row) + 1];
    for (int col = 0; col < 3; ++col) {
      const auto c = std::size_t(col), r = std::size_t(row);
      quads.add(Rect(x.at[c], bottom, x.at[c + 1] - x.at[c], top - bottom), x.tex[c], y.tex[r], x.tex[c + 1],
                y.tex[r + 1]);
    }
  }
  quads.draw(*m_texture, m_colour, m_opacity);
}

}  // namespace scene
