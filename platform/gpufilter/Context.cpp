#include "Context.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <string>
#include <thread>

#include "Program.h"
#include "RenderContext.h"
#include "RenderTexture.h"
#include "internal/ContextState.h"
#include "internal/ContextUse.h"
#include "internal/RenderContextSwitch.h"

namespace gpufilter {

namespace {

// Runs work with the context current on this thread or, where another window system's context
// holds the thread, on a short-lived thread of its own. There, if even that fails, runs fallback.
template <typename Work, typename Fallback>
void withContextCurrent(egl::SurfacelessContext& context, Work work, Fallback fallback) {
  {
    egl::SurfacelessContext::Scope scope(context);
    if (scope.ok()) {
      work();
      return;
    }
  }
  std::thread([&] {
    egl::SurfacelessContext::Scope scope(context);
    if (scope.ok()) {
      work();
    } else {
      fallback();
    }
  }).join();
}

}  // namespace

std::shared_ptr<Context> Context::create() {
  std::string why;
  auto egl = egl::SurfacelessContext::create(&why);
  if (!egl) {
    std::fprintf(stderr, "gpufilter: no OpenGL context for filters: %s\n", why.c_str());
    return nullptr;
  }
  auto context = std::make_shared<Context>(Token{});
  detail::ContextState& state = *context->m_state;
  withContextCurrent(*egl, [&] {
    // The RenderContext makes itself current: the thread's own goes back right after.
    detail::RenderContextSwitch keep(nullptr);
    state.render = std::make_unique<scene::RenderContext>();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    state.maxTextureSize = maxSize;
  }, [] {});
  if (!state.render) {
    std::fprintf(stderr, "gpufilter: the OpenGL context for filters cannot be made current\n");
    return nullptr;
  }
  state.egl = std::move(egl);
  return context;
}

Context::Context(Token) : m_state(std::make_unique<detail::ContextState>()) {}

Context::~Context() {
  detail::ContextState& state = *m_state;
  if (!state.egl) return;
  withContextCurrent(*state.egl, [&] {
    detail::RenderContextSwitch use(state.render.get());
    detail::freeOrphans(state);
    state.render.reset();
  }, [&] {
    // The context cannot be made current: leak its names rather than call GL without it. Kit
    // objects skip GL on a thread with no RenderContext current, as this new one is.
    (void)state.render.release();
    state.orphanPrograms.clear();
    state.orphanTargets.clear();
  });
  // Destroyed here, whichever thread it was current on last.
  state.egl.reset();
}

int Context::maxTextureSize() const { return m_state->maxTextureSize; }

}  // namespace gpufilter
