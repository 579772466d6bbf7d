#include "Blink.h"

#include <cmath>

#include "Node.h"

namespace scene {

void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // A repeat restarts the blink without stopping it: keep the visibility of the first start.
  if (!m_hasOriginal) m_originalVisible = target->isVisible();
  m_hasOriginal = true;
}

void Blink::update(float) {
  if (!m_target || isDone()) return;
  const double slice = double(m_duration) / m_blinks;
  m_target->setVisible(std::fmod(m_elapsed, slice) > slice / 2);
}

void Blink::stop() {
  if (m_target && m_hasOriginal) m_target->setVisible(m_originalVisible);
  m_hasOriginal = false;
  ActionInterval::stop();
}

}  // namespace scene
