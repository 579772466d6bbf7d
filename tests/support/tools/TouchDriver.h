#pragma once
// Touches as the host hands them over, given in window points (origin bottom-left, y up).

#include "GLView.h"
#include "Geometry.h"

namespace tooltest {

class TouchDriver {
 public:
  // The view's frame height turns window y into view y.
  explicit TouchDriver(scene::GLView& view) : m_view(view) {}

  void press(float x, float y, int id = 1);
  void move(float x, float y, int id = 1);
  void release(float x, float y, int id = 1);
  void cancel(float x, float y, int id = 1);
  // Press and release at one point.
  void tap(float x, float y, int id = 1);
  // Press at from, one move per step, release at the last.
  void drag(scene::Point from, std::initializer_list<scene::Point> steps, int id = 1);

 private:
  float viewY(float y) const { return m_view.frameSize().height - y; }

  scene::GLView& m_view;
};

}  // namespace tooltest
