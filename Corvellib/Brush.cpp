#include "Brush.h"

#include <cmath>
#include <cstring>

#include "ColorConversion.h"

namespace corvel {

Brush::Brush() {
  m_settings.reserve(BRUSH_SETTINGS_COUNT);
  for (int i = 0; i < BRUSH_SETTINGS_COUNT; ++i) {
    m_settings.push_back(std::make_unique<Mapping>(BRUSH_INPUTS_COUNT));
  }
  settings_base_values_have_changed();
}

Brush::~Brush() = default;

bool Brush::set_base_value(int id, float value) {
  if (!(id >= 0 && id < BRUSH_SETTINGS_COUNT)) return false;
  m_settings[std::size_t(id)]->base_value = clamp_brush_setting(id, value);
  settings_base_values_have_changed();
  return true;
}

float Brush::get_base_value(int id) const {
  if (!(id >= 0 && id < BRUSH_SETTINGS_COUNT)) return 0.0f;
  return base(id);
}

bool Brush::set_mapping_n(int id, int input, int n) {
  if (!(id >= 0 && id < BRUSH_SETTINGS_COUNT)) return false;
  return m_settings[std::size_t(id)]->set_n(input, n);
}

bool Brush::set_mapping_point(int id, int input, int index, float x, float y) {
  if (!(id >= 0 && id < BRUSH_SETTINGS_COUNT)) return false;
  // Curves add to the base value: a point that is not finite would make every dab's value so.
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  return m_settings[std::size_t(id)]->set_point(input, index, x, y);
}

bool Brush::any_curve() const {
  for (const auto& m : m_settings) {
    if (m->inputs_used() != 0) return true;
  }
  return false;
}

void Brush::settings_base_values_have_changed() {
  const float inputs[3] = {base(BRUSH_RADIUS_LOGARITHMIC), base(BRUSH_SPEED1_GAMMA),
                           base(BRUSH_SPEED2_GAMMA)};
  // Only these three bases feed derived values; a colour change (every input point) skips the
  // exponentials. Compared bit for bit, so that NaN counts as unchanged too.
  if (m_derivedValid && std::memcmp(inputs, m_derivedFrom, sizeof inputs) == 0) return;
  std::memcpy(m_derivedFrom, inputs, sizeof inputs);
  m_derivedValid = true;
  m_baseRadius = std::exp(base(BRUSH_RADIUS_LOGARITHMIC));
  for (int i = 0; i < 2; ++i) {
    const float gamma = float(std::exp(double(base(BRUSH_SPEED1_GAMMA + i))));
    m_speedGamma[i] = gamma;
    const float c = 45.0f + gamma;
    m_speedSlope[i] = c * 0.015f;
    m_speedOffset[i] = 0.5f - m_speedSlope[i] * float(std::log(double(c)));
  }
}

void Brush::set_color_word(std::uint32_t colour) {
  float r = float((colour & 0xffu) / 255.0);
  float g = float(((colour >> 8) & 0xffu) / 255.0);
  float b = float(((colour >> 16) & 0xffu) / 255.0);
  rgb_to_hsv(&r, &g, &b);
  set_base_value(BRUSH_COLOR_H, r);
  set_base_value(BRUSH_COLOR_S, g);
  set_base_value(BRUSH_COLOR_V, b);
}

}  // namespace corvel
