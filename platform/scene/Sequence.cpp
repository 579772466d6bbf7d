/*
 * Runs a fixed list of actions back to back as one action whose duration is the sum of theirs.
 * step drives the current action; when it finishes, step stops it, starts the next and passes on
 * the leftover time.
 */
#include "Sequence.h"

namespace scene {

namespace {
float total(std::initializer_list<FiniteTimeAction*> actions) {
  float sum = 0;
  for (auto* a : actions) sum += a->duration();
  return sum;
}
}  // namespace

Sequence::Sequence(std::initializer_list<FiniteTimeAction*> actions) : FiniteTimeAction(total(actions)) {
  for (auto* a : actions) m_actions.emplace_back(a);
}

void Sequence::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  m_current = 0;
  m_overshoot = 0;
  if (!m_actions.empty()) m_actions.front()->startWithTarget(target);
}

void Sequence::step(float dt) {
  // Holds a reference for the whole step, so the sequence outlives a child whose step drops the
  // last other reference to it.
  RefPtr<Ref> self(this);
  double left = dt;
  while (m_current < m_actions.size()) {
    FiniteTimeAction& action = *m_actions[m_current];
    action.step(float(left));
    if (!action.isDone()) return;
    // If a 0.5 s action ends during a 0.7 s frame, its 0.2 s overshoot steps the next action in
    // this same loop.
    left = action.overshoot();
    action.stop();
    if (++m_current < m_actions.size()) m_actions[m_current]->startWithTarget(m_target);
  }
  m_overshoot = left;
}

void Sequence::stop() {
  if (m_current < m_actions.size()) m_actions[m_current]->stop();
  FiniteTimeAction::stop();
}

}  // namespace scene
