#pragma once
// Limits on the numbers a document file stores, and the one way a stored float becomes an
// integer. A document comes from outside: every number that later takes part in integer
// arithmetic (a stroke id plus one, a cell position times 64, an offset plus a width) is held
// to these limits first, so that no arithmetic on it can overflow.

#include <cmath>
#include <cstdint>
#include <limits>

namespace storednumbers {

// Stroke ids, event indexes and layer ids: room above for every id a session adds.
inline constexpr std::int64_t kMaxId = (std::int64_t{1} << 31) - (std::int64_t{1} << 20);
// Cell positions, layer offsets and pixel coordinates.
inline constexpr std::int64_t kMaxCoordinate = std::int64_t{1} << 24;
// Layer sizes: sides and pixels.
inline constexpr std::int64_t kMaxLayerSide = 16384;
inline constexpr std::int64_t kMaxLayerPixels = std::int64_t{1} << 28;
// A picture layer up to this size is accepted whatever its cells (16 MiB of pixels).
inline constexpr std::int64_t kSmallPictureLayerPixels = std::int64_t{1} << 22;

// v truncated towards zero when it is finite and the result lies in lo..hi; else fallback.
inline std::int64_t checkedInt(double v, std::int64_t lo, std::int64_t hi, std::int64_t fallback) {
  if (!std::isfinite(v)) return fallback;
  const double t = std::trunc(v);
  if (t < double(lo) || t > double(hi)) return fallback;
  return static_cast<std::int64_t>(t);
}

// v truncated towards zero and clamped to lo..hi; NaN gives 0 clamped.
inline std::int64_t clampedInt(double v, std::int64_t lo, std::int64_t hi) {
  if (std::isnan(v)) return 0 < lo ? lo : (0 > hi ? hi : 0);
  if (v <= double(lo)) return lo;
  if (v >= double(hi)) return hi;
  return static_cast<std::int64_t>(std::trunc(v));
}

// An event's value used as an id, a coordinate, a size or a flag.
inline int eventInt(double v) { return static_cast<int>(clampedInt(v, -kMaxCoordinate, kMaxCoordinate)); }
// An event's value used as a colour word or a character map.
inline std::uint32_t eventWord(double v) {
  return static_cast<std::uint32_t>(clampedInt(v, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace storednumbers
