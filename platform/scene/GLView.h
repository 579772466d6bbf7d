#pragma once
// The host's view as the scene sees it: its frame size in points (the design size follows it)
// and its touches, handed over as the host receives them (view points, y down).
//
// No GL header here: a Qt host includes this file.

#include <map>
#include <span>

#include "Geometry.h"
#include "RefPtr.h"
#include "Touch.h"

namespace scene {

class GLView {
 public:
  // Also the window size of the current RenderContext, when there is one.
  void setFrameSize(float width, float height);
  Size frameSize() const { return m_frame; }
  // The design size is the frame size (no-border policy at the frame's own size).
  void setDesignResolution(float width, float height) { setFrameSize(width, height); }
  Size designResolution() const { return m_frame; }

  // Events for an id that is not down, or a began for an id already down, are ignored.
  void handleTouchesBegan(std::span<const int> ids, std::span<const float> xs, std::span<const float> ys);
  void handleTouchesMoved(std::span<const int> ids, std::span<const float> xs, std::span<const float> ys);
  void handleTouchesEnded(std::span<const int> ids, std::span<const float> xs, std::span<const float> ys);
  void handleTouchesCancelled(std::span<const int> ids, std::span<const float> xs, std::span<const float> ys);

  // Touches down now (the director's purge drops them).
  void dropTouches() { m_touches.clear(); }

 private:
  enum class Kind { Began, Moved, Ended, Cancelled };
  void handle(Kind kind, std::span<const int> ids, std::span<const float> xs, std::span<const float> ys);

  Size m_frame;
  std::map<int, RefPtr<Touch>> m_touches;
};

}  // namespace scene
