#pragma once
// Lines, points and filled rectangles through "ShaderPosition_uColor" with the current matrices,
// into whatever framebuffer is bound. Lines and points use the drawing colour (initially opaque
// white); blending, line width and smoothing stay as the caller set them.

#include <span>

#include "Geometry.h"

namespace scene::draw {

void setColor(Color4F colour);
void setColor(Color4B colour);
Color4F color();
void setPointSize(float size);

void points(std::span<const Point> points);
void poly(std::span<const Point> points, bool closed);
// The outline of the axis-aligned rectangle with corners origin and destination.
void rect(Point origin, Point destination);
// Filled in its own colour; the drawing colour is unchanged.
void solidRect(Point origin, Point destination, Color4F colour);
// segments + 1 points from angle round a full turn (plus the centre when asked), a line strip.
void circle(Point centre, float radius, float angle, unsigned segments, bool lineToCentre);
// segments + 1 points along the curve, a line strip.
void cubicBezier(Point origin, Point control1, Point control2, Point destination, unsigned segments);

}  // namespace scene::draw
