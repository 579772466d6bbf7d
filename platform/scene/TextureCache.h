#pragma once
// Pictures by file: a bare name is a bundle resource, anything else a file path. Each file is
// decoded once and kept until removeAll().

#include <map>
#include <string>

#include "RefPtr.h"
#include "Texture2D.h"

namespace scene {

class TextureCache {
 public:
  // Never destroyed: textures go with the director's purge while the GL context is current.
  static TextureCache& shared();

  // Null when the file is missing or cannot be decoded.
  Texture2D* addImage(const std::string& file);
  void removeAll() { m_textures.clear(); }
  std::size_t size() const { return m_textures.size(); }

 private:
  std::map<std::string, RefPtr<Texture2D>> m_textures;
};

}  // namespace scene
