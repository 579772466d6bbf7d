#pragma once
// Where canvas ids come from: the time in seconds since 1970. Tests set their own clock.

#include <cstdint>

namespace corvel {

using CanvasClock = std::uint32_t (*)();

// Null restores the system clock.
void set_canvas_clock(CanvasClock clock);
std::uint32_t canvas_clock_now();

}  // namespace corvel
