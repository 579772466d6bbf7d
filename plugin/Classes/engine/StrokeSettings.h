#pragma once
// What the engine's strokes share: the brush engine's setting indices it sets, and the interval of
// a stroke's first point (above 5 s the brush starts afresh there instead of drawing a line to it).

namespace stroke {

constexpr int kOpaque = 0;
constexpr int kRadiusLogarithmic = 3;
constexpr int kHardness = 4;
constexpr int kDabsPerBasicRadius = 5;

constexpr float kFirstPointInterval = 5.1f;

}  // namespace stroke
