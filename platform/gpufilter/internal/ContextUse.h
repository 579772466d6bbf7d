#pragma once
// One call's hold on a Context: locks it and, unless the thread is inside it already, makes its
// EGL context and its scene RenderContext current; the destructor puts back what the thread had
// and unlocks. Kit objects of the context are destroyed only while ok().

#include <memory>
#include <optional>

#include "SurfacelessContext.h"
#include "internal/RenderContextSwitch.h"

namespace scene {
class Program;
class RenderTexture;
}  // namespace scene

namespace gpufilter {

class Context;

namespace detail {

struct ContextState;

class ContextUse {
 public:
  // caller names the call in the one stderr line a failure prints; null keeps it quiet.
  ContextUse(Context& context, const char* caller);
  // Only the lock, for calls that touch no GL: they work on any thread.
  struct LockOnly {};
  ContextUse(Context& context, LockOnly);
  ~ContextUse();
  ContextUse(const ContextUse&) = delete;
  ContextUse& operator=(const ContextUse&) = delete;

  // True when GL calls go to the context. The lock is held either way.
  bool ok() const { return m_ok; }

  // Frees at once when ok(), else at the context's next use or its destruction.
  void release(unsigned texture);
  void release(std::shared_ptr<scene::Program> program);
  void release(std::unique_ptr<scene::RenderTexture> target);

 private:
  ContextState& m_state;
  bool m_ok = false;
  // Set in the outermost use only.
  std::optional<egl::SurfacelessContext::Scope> m_scope;
  std::optional<RenderContextSwitch> m_render;
};

// Frees what destructors left behind; the context must be current.
void freeOrphans(ContextState& state);

}  // namespace detail
}  // namespace gpufilter
