#pragma once
// Restarts an action each time it ends, carrying the time left over; never done.

#include "Action.h"
#include "RefPtr.h"

namespace scene {

class RepeatForever : public Action {
 public:
  static RepeatForever* create(ActionInterval* action) { return autoreleased(new RepeatForever(action)); }

  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  void stop() override;

 private:
  explicit RepeatForever(ActionInterval* action) : m_inner(action) {}
  RefPtr<ActionInterval> m_inner;
};

}  // namespace scene
