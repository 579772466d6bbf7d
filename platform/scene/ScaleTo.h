#pragma once
// Scales a node uniformly to a factor; it starts from the node's scale at its first step.

#include "Action.h"

namespace scene {

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float scale) { return autoreleased(new ScaleTo(duration, scale)); }

 protected:
  ScaleTo(float duration, float scale) : ActionInterval(duration), m_endX(scale), m_endY(scale) {}
  void startWithTarget(Node* target) override;
  void update(float fraction) override;

 private:
  float m_startX = 1, m_startY = 1, m_endX, m_endY;
  bool m_started = false;
};

}  // namespace scene
