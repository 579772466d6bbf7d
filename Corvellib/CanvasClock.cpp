/*
 * Keeps an optional clock function in an atomic pointer. canvas_clock_now calls that function when
 * one is set, and otherwise falls back to time(nullptr) cut to 32 bits.
 */
#include "CanvasClock.h"

#include <atomic>
#include <ctime>

namespace corvel {

namespace {
std::atomic<CanvasClock> s_clock{nullptr};
}

void set_canvas_clock(CanvasClock clock) { s_clock = clock; }

std::uint32_t canvas_clock_now() {
  // The pointer is read once, so a concurrent set_canvas_clock cannot null it between the test and
  // the call.
  const CanvasClock clock = s_clock;
  return clock ? clock() : std::uint32_t(std::time(nullptr));
}

}  // namespace corvel
