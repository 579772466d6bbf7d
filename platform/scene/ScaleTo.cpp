/*
 * Moves a node's x and y scale linearly from the values it reads at the first update to the end
 * factor.
 */
#include "ScaleTo.h"

#include "Node.h"

namespace scene {

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Cleared on each start, so a restarted action reads the node's scale again.
  m_started = false;
}

void ScaleTo::update(float fraction) {
  if (!m_target) return;
  if (!m_started) {
    m_startX = m_target->scaleX();
    m_startY = m_target->scaleY();
    m_started = true;
  }
  m_target->setScaleX(m_startX + (m_endX - m_startX) * fraction);
  m_target->setScaleY(m_startY + (m_endY - m_startY) * fraction);
}

}  // namespace scene
