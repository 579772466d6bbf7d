#pragma once
// Pictures by file: a bare name is a bundle resource, anything else a file path. Each file is
// decoded once and kept until removeAll(). A bundle name found once answers from memory, without
// searching the bundle's folders again; a name not found is searched for at every call, so a file
// that appears later is picked up. Whoever points the resources root elsewhere empties the cache
// first, as the director's purge and the tests' roots do.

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
  void removeAll();
  // Decoded files.
  std::size_t size() const { return m_textures.size(); }

 private:
  Texture2D* addFile(const std::string& path);

  std::map<std::string, RefPtr<Texture2D>> m_textures;  // by full path
  std::map<std::string, RefPtr<Texture2D>> m_names;     // bundle names already found
};

}  // namespace scene
