/*
 * Immediate drawing helpers. Each draw makes the flat-colour program current with a colour and the
 * state's point size, then draws the points straight from client memory through gl::drawArrays.
 * Lines and points take the colour from the current context's state, and solidRect takes its own.
 * Circles and curves are first turned into point lists and then share the line path. Nothing is
 * drawn when the program is missing or unlinked, or when a line list is empty.
 */
#include "DrawPrimitives.h"

#include <epoxy/gl.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "GLState.h"
#include "Program.h"
#include "ProgramCache.h"
#include "internal/ContextState.h"

namespace scene::draw {

namespace {

// Views the points as x, y float pairs without copying; the static_assert holds that Point has no
// padding, so n points make 2n floats.
std::span<const float> floats(std::span<const Point> points) {
  static_assert(sizeof(Point) == 2 * sizeof(float));
  return {reinterpret_cast<const float*>(points.data()), points.size() * 2};
}

// Makes the primitives' program current with its uniforms; false when it cannot draw.
bool prepare(detail::ContextState& state, Color4F colour) {
  const std::shared_ptr<Program> program = state.programs.get("ShaderPosition_uColor");
  if (!program || !program->isLinked()) return false;
  program->use();
  program->setBuiltinUniforms();
  program->setUniform(program->uniformLocation("u_color"),
                      std::array<float, 4>{colour.r, colour.g, colour.b, colour.a});
  program->setUniform(program->uniformLocation("u_pointSize"), state.pointSize);
  return true;
}

void drawLines(const char* caller, unsigned mode, std::span<const Point> points) {
  auto& state = detail::requireState(caller);
  if (points.empty() || !prepare(state, state.drawColor)) return;
  gl::drawArrays(mode, floats(points));
}

}  // namespace

void setColor(Color4F colour) { detail::requireState("draw::setColor").drawColor = colour; }

void setColor(Color4B colour) { setColor(toColor4F(colour)); }

Color4F color() { return detail::requireState("draw::color").drawColor; }

void setPointSize(float size) { detail::requireState("draw::setPointSize").pointSize = size; }

void points(std::span<const Point> points) {
  // gl_PointSize counts only with program point size on.
  const bool wasOn = glIsEnabled(GL_PROGRAM_POINT_SIZE);
  // The enable is undone only when it was off before, so a caller that left it on keeps it on.
  if (!wasOn) glEnable(GL_PROGRAM_POINT_SIZE);
  drawLines("draw::points", GL_POINTS, points);
  if (!wasOn) glDisable(GL_PROGRAM_POINT_SIZE);
}

void poly(std::span<const Point> points, bool closed) {
  drawLines("draw::poly", closed ? GL_LINE_LOOP : GL_LINE_STRIP, points);
}

void rect(Point origin, Point destination) {
  // The corners go round the rectangle (origin, along x, destination, back along y), so the closed
  // loop draws its four sides.
  const Point corners[4] = {origin, {destination.x, origin.y}, destination, {origin.x, destination.y}};
  poly(corners, true);
}

void solidRect(Point origin, Point destination, Color4F colour) {
  auto& state = detail::requireState("draw::solidRect");
  if (!prepare(state, colour)) return;
  const Point corners[4] = {origin, {destination.x, origin.y}, destination, {origin.x, destination.y}};
  gl::drawArrays(GL_TRIANGLE_FAN, floats(corners));
}

void circle(Point centre, float radius, float angle, unsigned segments, bool lineToCentre) {
  if (segments == 0) return;
  std::vector<Point> vertices;
  vertices.reserve(segments + 2);
  // The loop makes segments + 1 points, and the last lands a full turn after the first, so the
  // strip closes: 4 segments at angle 0 give points at 0, 90, 180, 270 and 360 degrees.
  const float step = 2 * std::numbers::pi_v<float> / float(segments);
  for (unsigned i = 0; i <= segments; ++i) {
    const float a = float(i) * step + angle;
    vertices.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  if (lineToCentre) vertices.push_back(centre);
  drawLines("draw::circle", GL_LINE_STRIP, vertices);
}

void cubicBezier(Point origin, Point control1, Point control2, Point destination, unsigned segments) {
  if (segments == 0) return;
  std::vector<Point> vertices;
  vertices.reserve(segments + 1);
  for (unsigned i = 0; i <= segments; ++i) {
    const float t = float(i) / float(segments);
    const float u = 1 - t;
    // These are the Bernstein weights of t: at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, and at t =
    // 0 and t = 1 the curve sits on origin and destination.
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    vertices.push_back({a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                        a * origin.y + b * control1.y + c * control2.y + d * destination.y});
  }
  drawLines("draw::cubicBezier", GL_LINE_STRIP, vertices);
}

}  // namespace scene::draw
