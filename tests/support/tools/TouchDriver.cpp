/*
 * Hands single touches to the GLView's handlers the way the host would. Window y, which grows
 * upward from the bottom, becomes view y, which grows downward from the top, through the view's
 * frame height. tap and drag combine press, move and release for one touch id.
 */
#include "TouchDriver.h"

#include <vector>

namespace tooltest {

void TouchDriver::press(float x, float y, int id) {
  // Each handler gets one-element vectors: one id with its x and its converted y.
  m_view.handleTouchesBegan(std::vector{id}, std::vector{x}, std::vector{viewY(y)});
}

void TouchDriver::move(float x, float y, int id) {
  m_view.handleTouchesMoved(std::vector{id}, std::vector{x}, std::vector{viewY(y)});
}

void TouchDriver::release(float x, float y, int id) {
  m_view.handleTouchesEnded(std::vector{id}, std::vector{x}, std::vector{viewY(y)});
}

void TouchDriver::cancel(float x, float y, int id) {
  m_view.handleTouchesCancelled(std::vector{id}, std::vector{x}, std::vector{viewY(y)});
}

void TouchDriver::tap(float x, float y, int id) {
  press(x, y, id);
  release(x, y, id);
}

void TouchDriver::drag(scene::Point from, std::initializer_list<scene::Point> steps, int id) {
  press(from.x, from.y, id);
  scene::Point last = from;
  for (scene::Point p : steps) {
    move(p.x, p.y, id);
    last = p;
  }
  // With no steps, the release falls at the press point, just like a tap.
  release(last.x, last.y, id);
}

}  // namespace tooltest
