#pragma once
// Calls a member function once, on its first step. Retains the object it calls.

#include <functional>

#include "Action.h"
#include "RefPtr.h"

namespace scene {

class CallFunc : public FiniteTimeAction {
 public:
  template <class T>
  static CallFunc* create(T* target, void (T::*function)()) {
    return autoreleased(new CallFunc(target, [target, function] { (target->*function)(); }));
  }

  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return m_done; }
  double overshoot() const override { return m_overshoot; }

 private:
  CallFunc(Ref* callee, std::function<void()> call) : FiniteTimeAction(0), m_callee(callee), m_call(std::move(call)) {}

  RefPtr<Ref> m_callee;
  std::function<void()> m_call;
  bool m_done = false;
  double m_overshoot = 0;
};

}  // namespace scene
