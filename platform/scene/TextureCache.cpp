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
  const bool bundleName = bundle::isBareResourceName(file);
  // Widgets ask again for the same pictures at every state change (a selected row, a pressed
  // button); searching the bundle's subfolders each time costs more than the redraw.
  if (bundleName) {
    if (auto it = m_names.find(file); it != m_names.end()) return it->second.get();
  }
  const std::string path = bundleName ? Resources::fullPath(file) : file;
  if (path.empty()) {
    std::fprintf(stderr, "scene: no picture \"%s\" among the resources\n", file.c_str());
    return nullptr;
  }
  Texture2D* texture = addFile(path);
  if (texture && bundleName) m_names.emplace(file, RefPtr<Texture2D>(texture));
  return texture;
}

Texture2D* TextureCache::addFile(const std::string& path) {
  if (auto it = m_textures.find(path); it != m_textures.end()) return it->second.get();
  Texture2D* texture = Texture2D::createWithFile(path);
  if (texture) m_textures.emplace(path, RefPtr<Texture2D>(texture));
  return texture;
}

void TextureCache::removeAll() {
  m_names.clear();
  m_textures.clear();
}

}  // namespace scene
