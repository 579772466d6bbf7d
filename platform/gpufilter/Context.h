#pragma once
// The OpenGL context the filters run in: a surfaceless EGL context of its own (no X needed) with
// the scene kit's drawing state for it. Sources and filters made on it share it and keep it alive.
//
// Any thread may use it, one call at a time: every call that touches GL locks the context, makes
// it current, works and puts back exactly what the thread had current (EGL context and scene
// RenderContext), so a caller's own context survives the call. A thread with another window
// system's context current (the GUI thread while Qt's GLX context is) cannot take it. There,
// destroying a source, a filter or the context itself still works (their GL names are freed at
// the context's next use, or by a short-lived thread of its own), and so do the calls that touch
// no GL (removeAllTargets and the filter's settings); any other call fails with one line on stderr
// and changes nothing.
//
// The process's first context, compile and draw are slow on a software rasteriser (tenths of a
// second); later contexts cost about a millisecond and a program's compile a few: a worker makes
// one context and keeps it.
//
// No GL or EGL header here: Qt code includes it.

#include <memory>

namespace gpufilter {

namespace detail {
class ContextUse;
struct ContextState;
}  // namespace detail

class Context {
  struct Token {};

 public:
  // Null, with one line on stderr, when no EGL surfaceless OpenGL context can be had.
  static std::shared_ptr<Context> create();

  explicit Context(Token);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The largest side of a source or an output, GL_MAX_TEXTURE_SIZE.
  int maxTextureSize() const;

 private:
  friend class detail::ContextUse;
  std::unique_ptr<detail::ContextState> m_state;
};

}  // namespace gpufilter
