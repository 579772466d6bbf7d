/*
 * Keeps the current RenderContext for each thread in a thread_local pointer and owns the
 * ContextState behind it. Construction makes the kit's vertex array and vertex buffer, puts back
 * the host's vertex array binding, then makes itself current. Destruction briefly makes itself
 * current so cached programs free their names through its state, then restores the previous
 * context, or null. Kit code reaches the state through requireContext and requireState, which
 * abort with one stderr line when no context is current.
 */
#include "RenderContext.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "MatrixStack.h"
#include "internal/ContextState.h"

namespace scene {

namespace {
thread_local RenderContext* t_current = nullptr;
}

namespace detail {

// Aborts instead of returning null, so callers use the reference without a check; caller only
// names the function in the message.
RenderContext& requireContext(const char* caller) {
  if (!t_current) {
    std::fprintf(stderr, "scene: %s called without a current RenderContext\n", caller);
    std::abort();
  }
  return *t_current;
}

ContextState& requireState(const char* caller) { return requireContext(caller).state(); }

}  // namespace detail

RenderContext::RenderContext() : m_state(std::make_unique<detail::ContextState>()) {
  GLint previousArray = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
  glGenVertexArrays(1, &m_state->vertexArray);
  glGenBuffers(1, &m_state->vertexBuffer);
  // Bind once so the names become objects; the kit's draws set the attributes each time.
  glBindVertexArray(m_state->vertexArray);
  // Puts back the host's binding, so construction leaves the vertex array state as it found it.
  glBindVertexArray(GLuint(previousArray));
  makeCurrent();
}

RenderContext::~RenderContext() {
  RenderContext* previous = t_current;
  // Cached programs delete their GL names through the state cache of this context.
  t_current = this;
  m_state->programs.clear();
  glDeleteBuffers(1, &m_state->vertexBuffer);
  glDeleteVertexArrays(1, &m_state->vertexArray);
  // If this context was current, nothing is current afterwards, so current() never returns a
  // destroyed context.
  t_current = previous == this ? nullptr : previous;
}

RenderContext* RenderContext::current() { return t_current; }

void RenderContext::makeCurrent() { t_current = this; }

void RenderContext::clearCurrent() { t_current = nullptr; }

void RenderContext::setWindowSize(float width, float height, float pixelRatio) {
  m_state->window = {width, height};
  // A zero or negative ratio falls back to 1, so the viewport never collapses to zero pixels.
  m_state->pixelRatio = pixelRatio > 0 ? pixelRatio : 1;
}

Size RenderContext::windowSize() const { return m_state->window; }

float RenderContext::pixelRatio() const { return m_state->pixelRatio; }

void RenderContext::applyWindowProjection() {
  const Size size = m_state->window;
  const float ratio = m_state->pixelRatio;
  // Rounds to the nearest pixel: 101 points at ratio 1.5 give 151.5, and adding 0.5 before
  // truncating gives 152.
  glViewport(0, 0, GLsizei(size.width * ratio + 0.5f), GLsizei(size.height * ratio + 0.5f));
  m_state->projection.load(Mat4::ortho(0, size.width, 0, size.height, -1024, 1024));
  m_state->modelView.loadIdentity();
}

void RenderContext::setTime(double seconds) { m_state->time = seconds; }

double RenderContext::time() const { return m_state->time; }

// Reads and clears the flag in one step, so each time-varying draw is reported to only one caller.
bool RenderContext::takeTimeVaryingDraws() { return std::exchange(m_state->timeVaryingDraws, false); }

MatrixStack& RenderContext::projection() { return m_state->projection; }

MatrixStack& RenderContext::modelView() { return m_state->modelView; }

ProgramCache& RenderContext::programs() { return m_state->programs; }

Size windowSize() { return detail::requireContext("windowSize").windowSize(); }

}  // namespace scene
