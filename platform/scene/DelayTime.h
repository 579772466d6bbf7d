#pragma once
// Waits its duration and does nothing: the pause between the steps of a sequence.

#include "Action.h"

namespace scene {

class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float duration) { return autoreleased(new DelayTime(duration)); }

 protected:
  explicit DelayTime(float duration) : ActionInterval(duration) {}
  void update(float) override {}
};

}  // namespace scene
