#pragma once
// Moves a node in a straight line to a position; it starts from where the node is at its first step.

#include "Action.h"
#include "Geometry.h"

namespace scene {

class MoveTo : public ActionInterval {
 public:
  static MoveTo* create(float duration, Point destination) {
    return autoreleased(new MoveTo(duration, destination));
  }

 protected:
  MoveTo(float duration, Point destination) : ActionInterval(duration), m_end(destination) {}
  void startWithTarget(Node* target) override;
  void update(float fraction) override;

 private:
  Point m_start, m_end;
  bool m_started = false;
};

}  // namespace scene
