/*
 * Each step adds dt to the elapsed time and passes update the elapsed share of the duration,
 * clamped to 0 to 1.
 */
#include "Action.h"

#include <algorithm>

#include "Scheduler.h"

namespace scene {

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  m_elapsed = 0;
}

void ActionInterval::step(float dt) {
  m_elapsed += dt;
  const bool done = isDone();
  // The finishing step always passes exactly 1, even if elapsed stops short within the tolerance.
  update(done ? 1.0f : std::clamp(float(m_elapsed / std::max(m_duration, 1e-6f)), 0.0f, 1.0f));
}

bool ActionInterval::isDone() const { return m_elapsed >= m_duration - Scheduler::kTolerance; }

double ActionInterval::overshoot() const { return std::max(0.0, m_elapsed - m_duration); }

}  // namespace scene
