#include "TextureCache.h"

#include <cstdio>

#include "ResourceLocator.h"
#include "Resources.h"

namespace scene {

TextureCache& TextureCache::shared() {
  static auto* cache = new TextureCache;
  return *cache;
}

Texture2D* TextureCache::addImage(const std::string& file) {
  const std::string path = bundle::isBareResourceName(file) ? Resources::fullPath(file) : file;
  if (path.empty()) {
    std::fprintf(stderr, "scene: no picture \"%s\" among the resources\n", file.c_str());
    return nullptr;
  }
  if (auto it = m_textures.find(path); it != m_textures.end()) return it->second.get();
  Texture2D* texture = Texture2D::createWithFile(path);
  if (texture) m_textures.emplace(path, RefPtr<Texture2D>(texture));
  return texture;
}

}  // namespace scene
