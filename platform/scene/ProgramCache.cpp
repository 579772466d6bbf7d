/*
 * Returns a cached program by key, or builds one of the built-in shaders on first request. A
 * built-in is compiled, has its attribute locations bound before link(), is linked, gets its
 * sampler set to unit 0, and is then stored. An unknown key returns null and is not cached.
 */
#include "ProgramCache.h"

#include "Program.h"
#include "RenderContext.h"
#include "internal/BuiltinShaders.h"
#include "internal/ContextState.h"

namespace scene {

std::shared_ptr<Program> ProgramCache::get(std::string_view key) {
  if (auto it = m_programs.find(key); it != m_programs.end()) return it->second;
  const detail::BuiltinShader* builtin = detail::findBuiltinShader(key);
  if (!builtin) return nullptr;
  auto program = Program::fromSources(builtin->vertex, builtin->fragment, std::string(key) + ".vsh",
                                      std::string(key) + ".fsh");
  // Attribute bindings take effect only at link, so they must come before link().
  program->bindAttribute(kAttribNamePosition, kAttribPosition);
  if (builtin->texCoords) program->bindAttribute(kAttribNameTexCoord, kAttribTexCoords);
  if (builtin->colours) program->bindAttribute(kAttribNameColor, kAttribColor);
  program->link();
  program->updateUniforms();
  // The program is stored even if compiling or linking failed, so it is not rebuilt on a later
  // get().
  m_programs.emplace(std::string(key), program);
  return program;
}

void ProgramCache::add(std::string_view key, std::shared_ptr<Program> program) {
  m_programs.insert_or_assign(std::string(key), std::move(program));
}

ProgramCache& programCache() { return detail::requireContext("programCache").programs(); }

}  // namespace scene
