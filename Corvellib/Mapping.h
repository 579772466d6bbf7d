#pragma once
// One brush setting: a base value plus, per input, an optional piecewise-linear curve whose output
// is added to it.

#include <vector>

namespace corvel {

struct MappingCurve {
  float xvalues[8] = {};
  float yvalues[8] = {};
  int n = 0;  // points in use: 0 (no curve) or 2..8
};

class Mapping {
 public:
  explicit Mapping(int inputs);

  // Refused calls (false) change nothing.
  bool set_n(int input, int n);
  bool set_point(int input, int index, float x, float y);

  // values holds one float per input, in input order.
  float calculate(const float* values) const;

  int inputs() const { return m_inputs; }
  int inputs_used() const { return m_inputsUsed; }
  const MappingCurve& curve(int input) const { return m_curves[input]; }

  float base_value = 0.0f;

 private:
  int m_inputs;
  int m_inputsUsed = 0;
  std::vector<MappingCurve> m_curves;
};

}  // namespace corvel
