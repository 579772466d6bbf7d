#pragma once
// What the touch dispatcher calls. Targeted delegates get one touch at a time and claim it by
// answering true at touchBegan; standard delegates get the set of touches nobody swallowed.

namespace scene {

class Set;
class Touch;

class TouchDelegate {
 public:
  virtual ~TouchDelegate() = default;

  virtual bool touchBegan(Touch*) { return false; }
  virtual void touchMoved(Touch*) {}
  virtual void touchEnded(Touch*) {}
  virtual void touchCancelled(Touch*) {}

  virtual void touchesBegan(Set*) {}
  virtual void touchesMoved(Set*) {}
  virtual void touchesEnded(Set*) {}
  virtual void touchesCancelled(Set*) {}
};

}  // namespace scene
