/*
 * Moves a node in a straight line to its destination. The start is read at the first step.
 */
#include "MoveTo.h"

#include "Node.h"

namespace scene {

void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Reset so that a reused action captures its start position again.
  m_started = false;
}

void MoveTo::update(float fraction) {
  if (!m_target) return;
  if (!m_started) {
    m_start = m_target->position();
    m_started = true;
  }
  // Linear interpolation. From (0, 0) to (100, 40), a fraction of 0.5 gives (50, 20).
  m_target->setPosition({m_start.x + (m_end.x - m_start.x) * fraction, m_start.y + (m_end.y - m_start.y) * fraction});
}

}  // namespace scene
