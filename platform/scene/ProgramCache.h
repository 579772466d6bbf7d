#pragma once
// Programs by key, one cache per RenderContext. The kit's own programs are compiled on their
// first get(): "ShaderPositionTexture" (texture colour), "ShaderPosition_uColor" (u_color,
// straight RGBA, written premultiplied; u_pointSize) and "ShaderPositionTexture_uColor" (texture
// times u_color, likewise).

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace scene {

class Program;

class ProgramCache {
 public:
  // Null for an unknown key.
  std::shared_ptr<Program> get(std::string_view key);
  // Replaces a program under the same key.
  void add(std::string_view key, std::shared_ptr<Program> program);
  void clear() { m_programs.clear(); }

 private:
  std::map<std::string, std::shared_ptr<Program>, std::less<>> m_programs;
};

// The current RenderContext's cache.
ProgramCache& programCache();

}  // namespace scene
