#pragma once
// A brush's own source of uniform integers 0..2147483647, so that brushes on several threads
// share no state and tests can seed one.

#include <cstdint>
#include <random>

namespace corvel {

class RandomSource {
 public:
  static constexpr std::uint32_t kMax = 2147483647u;

  RandomSource();  // seeded from the clock
  void seed(std::uint32_t value) { m_engine.seed(value); }

  std::uint32_t next() { return std::uint32_t(m_engine() >> 1); }

  // next() / 2147483647.0: 0..1.
  float unit();
  // Four draws, each one byte trunc(next() / 2147483647.0 * 255), the first the lowest byte.
  std::uint32_t word();
  // Approximately normal, mean 0 and deviation 1, from the sum of four 15-bit fields.
  float gauss();

 private:
  std::mt19937 m_engine;
};

}  // namespace corvel
