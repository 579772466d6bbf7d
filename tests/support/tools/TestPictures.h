#pragma once
// Plain pictures of a given size for tests that need sizes, not files.

#include <cstdint>
#include <vector>

#include "Scale9Sprite.h"
#include "Sprite.h"
#include "Texture2D.h"

namespace tooltest {

inline scene::Texture2D* plainTexture(int width, int height) {
  const std::vector<std::uint8_t> white(std::size_t(width) * std::size_t(height) * 4, 255);
  return scene::Texture2D::createWithData(white, width, height);
}

inline scene::Sprite* plainSprite(int width, int height) {
  return scene::Sprite::createWithTexture(plainTexture(width, height));
}

inline scene::Scale9Sprite* plainScale9(int width, int height) {
  return scene::Scale9Sprite::createWithTexture(plainTexture(width, height),
                                                scene::Rect(0, 0, float(width), float(height)));
}

}  // namespace tooltest
