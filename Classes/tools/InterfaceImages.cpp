/*
 * Loads interface pictures through the shared texture cache, but only for names that pass
 * bundle::isBareResourceName. When a name is refused or fails to load, a new 1 x 1 transparent
 * texture is used instead. The sprite and nine-slice helpers all go through interfaceTexture, so
 * they share that fallback.
 */
#include "InterfaceImages.h"

#include <array>
#include <cstdint>

#include "Log.h"
#include "ResourceLocator.h"
#include "RefPtr.h"
#include "TextureCache.h"

namespace tools {

namespace {
scene::Texture2D* placeholder() {
  const std::array<std::uint8_t, 4> clear{0, 0, 0, 0};
  // A fresh placeholder is made on each failure; none is cached.
  return scene::Texture2D::createWithData(clear, 1, 1);
}
}  // namespace

scene::Texture2D* interfaceTexture(const std::string& name) {
  // Bundle names only: a path here would read files outside the bundle.
  if (bundle::isBareResourceName(name)) {
    if (scene::Texture2D* texture = scene::TextureCache::shared().addImage(name)) return texture;
  }
  scene::log("interface picture \"%s\" is missing: a blank stands in", name.c_str());
  return placeholder();
}

scene::Sprite* interfaceSprite(const std::string& name) {
  return scene::Sprite::createWithTexture(interfaceTexture(name));
}

scene::Scale9Sprite* interfaceScale9(const std::string& name) {
  scene::Texture2D* texture = interfaceTexture(name);
  return scene::Scale9Sprite::createWithTexture(
      texture, scene::Rect(0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh())));
}

scene::Scale9Sprite* interfaceScale9(const std::string& name, scene::Rect capInsets) {
  return scene::Scale9Sprite::createWithTexture(interfaceTexture(name), capInsets);
}

void scaleToSize(scene::Node* node, scene::Size size) {
  const scene::Size own = node->contentSize();
  // A zero side keeps scale 1 on that axis instead of dividing by zero.
  node->setScaleX(own.width > 0 ? size.width / own.width : 1);
  node->setScaleY(own.height > 0 ? size.height / own.height : 1);
}

}  // namespace tools
