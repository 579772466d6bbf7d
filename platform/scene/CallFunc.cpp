#include "CallFunc.h"

namespace scene {

void CallFunc::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  m_done = false;
}

void CallFunc::step(float dt) {
  if (m_done) return;
  m_done = true;
  m_overshoot = dt;
  // The call may remove the action; keep this object alive through it.
  RefPtr<Ref> self(this);
  m_call();
}

}  // namespace scene
