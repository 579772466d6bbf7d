#pragma once

#include <cstdint>

#include "Geometry.h"

namespace scene {

// The colour and opacity by which a textured node tints its texture when it draws.
// Virtual so that a composite (a control) can hand both on to its pictures, and a fade reach it.
class Tinted {
 public:
  virtual ~Tinted() = default;
  virtual void setColor(Color3B colour) { m_colour = colour; }
  Color3B color() const { return m_colour; }
  virtual void setOpacity(std::uint8_t opacity) { m_opacity = opacity; }
  std::uint8_t opacity() const { return m_opacity; }

 protected:
  Color3B m_colour;
  std::uint8_t m_opacity = 255;
};

}  // namespace scene
