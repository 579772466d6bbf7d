/*
 * Each input has a curve; set_n and set_point validate before changing anything. m_inputsUsed
 * counts the curves with points, so calculate returns base_value at once when none are in use.
 * Otherwise it adds each active curve's output at its input value.
 */
#include "Mapping.h"

namespace corvel {

// A negative input count gives a mapping with no curves.
Mapping::Mapping(int inputs) : m_inputs(inputs < 0 ? 0 : inputs), m_curves(m_inputs) {}

bool Mapping::set_n(int input, int n) {
  if (!(input >= 0 && input < m_inputs)) return false;
  if (!(n >= 0 && n <= 8)) return false;
  // One point cannot form a segment, so n of 1 is refused.
  if (!(n != 1)) return false;
  MappingCurve& p = m_curves[input];
  int used = m_inputsUsed;
  if (n != 0 && p.n == 0) ++used;
  if (n == 0 && p.n != 0) --used;
  if (!(used >= 0) || !(used <= m_inputs)) return false;
  m_inputsUsed = used;
  p.n = n;
  return true;
}

bool Mapping::set_point(int input, int index, float x, float y) {
  if (!(input >= 0 && input < m_inputs)) return false;
  if (!(index >= 0 && index < 8)) return false;
  MappingCurve& p = m_curves[input];
  if (!(index < p.n)) return false;
  // Each x must be at least the previous point's x, so points set from index 0 upward stay sorted.
  if (index > 0 && !(x >= p.xvalues[index - 1])) return false;
  p.xvalues[index] = x;
  p.yvalues[index] = y;
  return true;
}

float Mapping::calculate(const float* values) const {
  float result = base_value;
  if (m_inputsUsed == 0) return result;

  for (int i = 0; i < m_inputs; ++i) {
    const MappingCurve& p = m_curves[i];
    if (p.n == 0) continue;
    const float x = values[i];
    float x0 = p.xvalues[0], y0 = p.yvalues[0];
    float x1 = p.xvalues[1], y1 = p.yvalues[1];
    // The walk stops at the first segment whose right end reaches x, or at the last segment. With
    // (0,0), (1,1), (2,4) and x = 1.5 it moves to (1,1)–(2,4), and y = (4 × 0.5 + 1 × 0.5) / 1 =
    // 2.5.
    for (int j = 2; j < p.n && x > x1; ++j) {
      x0 = x1;
      y0 = y1;
      x1 = p.xvalues[j];
      y1 = p.yvalues[j];
    }
    float y;
    // Equal x values would divide by zero, so the left point's y is used.
    if (x0 == x1) {
      y = y0;
    } else {
      // The end segments extend beyond the first and the last point.
      y = (y1 * (x - x0) + y0 * (x1 - x)) / (x1 - x0);
    }
    result += y;
  }
  return result;
}

}  // namespace corvel
