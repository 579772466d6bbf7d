/*
 * next() is the 32-bit Mersenne Twister output shifted right once; unit(), word() and gauss() are
 * each derived from next() draws.
 */
#include "RandomSource.h"

#include <chrono>

namespace corvel {

RandomSource::RandomSource()
    : m_engine(std::uint32_t(std::chrono::system_clock::now().time_since_epoch().count())) {}

float RandomSource::unit() { return float(next() / double(kMax)); }

std::uint32_t RandomSource::word() {
  std::uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    // A byte reaches 255 only when next() equals kMax.
    const std::uint32_t byte = std::uint32_t(next() / double(kMax) * 255.0);
    result |= byte << (8 * i);
  }
  return result;
}

float RandomSource::gauss() {
  const std::uint32_t w1 = word();
  const std::uint32_t w2 = word();
  // Each field is the low 15 bits of one 16-bit half of a word.
  float sum = float(w1 & 0x7fff);
  sum += float((w1 >> 16) & 0x7fff);
  sum += float(w2 & 0x7fff);
  sum += float((w2 >> 16) & 0x7fff);
  return float(sum * 5.28596089837e-05 - 3.46410161514);
}

}  // namespace corvel
