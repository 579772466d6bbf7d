#include "FadeOut.h"

#include <cmath>
#include <cstdint>

#include "Node.h"
#include "Tinted.h"

namespace scene {

void FadeOut::update(float fraction) {
  auto* tinted = dynamic_cast<Tinted*>(m_target);
  if (!tinted) return;
  // Rounded: a first step a hair past the start (time left over from a delay) still shows 255.
  tinted->setOpacity(std::uint8_t(std::lround(255 * (1 - fraction))));
}

}  // namespace scene
