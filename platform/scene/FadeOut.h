#pragma once
// Takes a tinted node (a sprite, a label, a control) from opacity 255 to 0 over its duration.
// A node that is not tinted is left alone.

#include "Action.h"

namespace scene {

class FadeOut : public ActionInterval {
 public:
  static FadeOut* create(float duration) { return autoreleased(new FadeOut(duration)); }

 protected:
  explicit FadeOut(float duration) : ActionInterval(duration) {}
  void update(float fraction) override;
};

}  // namespace scene
