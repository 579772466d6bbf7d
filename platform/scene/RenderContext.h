#pragma once
// The drawing state of one GL context: program cache, GL state cache, vertex buffer, matrix stacks,
// window size, time, draw count and the stack of bound render targets. The host creates one with
// its GL context current and makes it current on the thread that draws. Every kit call needs one.
//
// No GL header here: a Qt host includes this file beside Qt's own GL headers.

#include <cstdint>
#include <memory>

#include "Geometry.h"

namespace scene {

class MatrixStack;
class ProgramCache;
namespace detail {
struct ContextState;
}

class RenderContext {
 public:
  // Needs its GL context current; becomes current on this thread.
  RenderContext();
  // Needs its GL context current: frees the kit's GL objects and cached programs.
  ~RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // The context current on this thread, or null.
  static RenderContext* current();
  void makeCurrent();
  static void clearCurrent();

  // Window size in points; the framebuffer holds size × pixelRatio pixels.
  void setWindowSize(float width, float height, float pixelRatio = 1);
  Size windowSize() const;
  float pixelRatio() const;
  // Viewport of the bound framebuffer over the window's pixels, projection ortho over its points
  // (origin bottom-left, y up), model-view identity. Binds no framebuffer.
  void applyWindowProjection();

  // Seconds the director has run; feeds CC_Time and its sine and cosine.
  void setTime(double seconds);
  double time() const;
  // Whether a program fed CC_Time, its sine or cosine, or CC_Random01 drew since the last call.
  bool takeTimeVaryingDraws();

  MatrixStack& projection();
  MatrixStack& modelView();
  ProgramCache& programs();

  detail::ContextState& state() { return *m_state; }

 private:
  std::unique_ptr<detail::ContextState> m_state;
};

// The current context's window size.
Size windowSize();

}  // namespace scene
