#include "FadeOut.h"

#include <cstdint>

#include "Node.h"
#include "Tinted.h"

namespace scene {

void FadeOut::update(float fraction) {
  if (auto* tinted = dynamic_cast<Tinted*>(m_target)) tinted->setOpacity(std::uint8_t(255 * (1 - fraction)));
}

}  // namespace scene
