#include "RepeatForever.h"

namespace scene {

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  m_inner->startWithTarget(target);
}

void RepeatForever::step(float dt) {
  m_inner->step(dt);
  // At most one restart per step: a zero-length action would otherwise loop.
  if (m_inner->isDone()) {
    const double left = m_inner->overshoot();
    m_inner->startWithTarget(m_target);
    if (left > 0) m_inner->step(float(left));
  }
}

void RepeatForever::stop() {
  m_inner->stop();
  Action::stop();
}

}  // namespace scene
