#pragma once
// Blinks a node n times over d seconds: shown while fmod(t, d / n) > d / 2n. Stopping it
// restores the visibility the node had when it started.

#include "Action.h"

namespace scene {

class Blink : public ActionInterval {
 public:
  static Blink* create(float duration, unsigned blinks) { return autoreleased(new Blink(duration, blinks)); }

  void startWithTarget(Node* target) override;
  void stop() override;

 protected:
  Blink(float duration, unsigned blinks) : ActionInterval(duration), m_blinks(blinks ? blinks : 1) {}
  void update(float fraction) override;

 private:
  unsigned m_blinks;
  bool m_originalVisible = true;
  bool m_hasOriginal = false;
};

}  // namespace scene
