/*
 * Brackets every use of a gpufilter Context. Each ContextUse holds the state's mutex for its
 * lifetime. Only the outermost use on a thread switches the EGL context and the scene
 * RenderContext current. depth counts nested uses, and current records whether the outermost one
 * succeeded. GL objects released while the context is not current are kept as orphans and freed at
 * the next successful outermost use.
 */
#include "internal/ContextUse.h"

#include <cstdio>

#include "Context.h"
#include "GLState.h"
#include "Program.h"
#include "RenderContext.h"
#include "RenderTexture.h"
#include "internal/ContextState.h"

namespace gpufilter::detail {

ContextUse::ContextUse(Context& context, const char* caller) : m_state(*context.m_state) {
  m_state.mutex.lock();
  // Nested: the outer use already made the context current, or failed to; m_ok copies its result.
  if (m_state.depth++ > 0) {
    // Inside a call of this thread already: its switch holds.
    m_ok = m_state.current;
    return;
  }
  m_scope.emplace(*m_state.egl);
  if (!m_scope->ok()) {
    // A null caller keeps a failure silent, as destructors want.
    if (caller) {
      std::fprintf(stderr,
                   "gpufilter: %s: the filter context cannot be made current on this thread "
                   "(EGL error 0x%x; another OpenGL context is current here)\n",
                   caller, unsigned(m_scope->error()));
    }
    // No switch happened; depth stays counted and the destructor still unlocks.
    m_scope.reset();
    return;
  }
  m_render.emplace(m_state.render.get());
  m_state.current = m_ok = true;
  // GL is current now, so the names left by uses that could not make it current are freed here.
  freeOrphans(m_state);
}

ContextUse::ContextUse(Context& context, LockOnly) : m_state(*context.m_state) {
  m_state.mutex.lock();
  // Never switches: ok only when nested inside a use that made the context current.
  m_ok = m_state.depth++ > 0 && m_state.current;
}

ContextUse::~ContextUse() {
  // Only the outermost use clears the flag.
  if (--m_state.depth == 0) m_state.current = false;
  // The RenderContext goes back before the EGL context, the reverse of their making.
  m_render.reset();
  m_scope.reset();
  m_state.mutex.unlock();
}

void ContextUse::release(unsigned texture) {
  if (texture == 0) return;
  if (m_ok) {
    scene::gl::deleteTexture(texture);
  } else {
    // Kept until freeOrphans deletes it under a current context.
    m_state.orphanTextures.push_back(texture);
  }
}

void ContextUse::release(std::shared_ptr<scene::Program> program) {
  // When ok, the parameter's reference ends with this call, while the context is current.
  if (program && !m_ok) m_state.orphanPrograms.push_back(std::move(program));
}

void ContextUse::release(std::unique_ptr<scene::RenderTexture> target) {
  if (target && !m_ok) m_state.orphanTargets.push_back(std::move(target));
}

void freeOrphans(ContextState& state) {
  for (unsigned texture : state.orphanTextures) scene::gl::deleteTexture(texture);
  state.orphanTextures.clear();
  // Callers run this with the context current, so the kept objects are destroyed under it.
  state.orphanPrograms.clear();
  state.orphanTargets.clear();
}

}  // namespace gpufilter::detail
