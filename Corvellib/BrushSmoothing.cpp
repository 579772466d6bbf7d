// Input smoothing: a point far from the previous one is held back until the next arrives, and the
// segment up to it is drawn as a cubic curve through its neighbours.
#include <cmath>

#include "Bezier.h"
#include "Brush.h"

namespace corvel {

namespace {

constexpr float kCloseDistance = 10.0f;  // |dx| + |dy| up to this is drawn at once
constexpr double kSampleSpacing = 10.0;  // pixels of chord per curve sample

DPOINT point_of(const STROKE_TRACK_POINT& p) { return DPOINT{p.x, p.y}; }

}  // namespace

void Brush::draw_held_segment(Surface* surface) {
  const STROKE_TRACK_POINT& p0 = m_track[0];
  const STROKE_TRACK_POINT& p1 = m_track[1];
  STROKE_TRACK_POINT& p2 = m_track[2];
  const STROKE_TRACK_POINT& p3 = m_track[3];

  DPOINT c1, c2;
  bezier_control_points(point_of(p0), point_of(p1), point_of(p2), point_of(p3), &c1, &c2);
  const double dx = double(p2.x) - p1.x, dy = double(p2.y) - p1.y;
  const double steps = std::sqrt(dx * dx + dy * dy) / kSampleSpacing + 1.0;
  // A chord too long for an int only joins points that stroke_to refuses anyway.
  int n = steps < 2e9 ? int(steps) : 0;
  if (steps < 2e9 && n < 1) n = 1;

  BezierSteps curve(point_of(p1), c1, c2, point_of(p2), n);
  // The last point of the curve is p2 itself, which was drawn as the end of a straight line or
  // is drawn by the next segment: only the n points before it are handed over.
  for (int k = 0; k < n; ++k) {
    const DPOINT p = curve.next();
    stroke_to(surface, float(p.x), float(p.y), p2.pressure, p2.dtime / n);
  }
  p2.drawn = 1;
}

bool Brush::stroketo(Surface* surface, float x, float y, float pressure, double dtime) {
  if (dtime > 5.0 && m_trackSize > 0) {
    const STROKE_TRACK_POINT& last = m_track[m_trackSize - 1];
    if (!last.drawn) stroke_to(surface, last.x, last.y, last.pressure, last.dtime);
    m_trackSize = 0;
  }

  if (m_trackSize >= 4) {
    for (int i = 0; i < 3; ++i) m_track[i] = m_track[m_trackSize - 3 + i];
    m_trackSize = 3;
  }
  if (m_trackSize <= 2) {
    const bool result = stroke_to(surface, x, y, pressure, dtime);
    m_track[m_trackSize++] = STROKE_TRACK_POINT{x, y, pressure, dtime, 1};
    return result;
  }

  const STROKE_TRACK_POINT& p2 = m_track[2];
  const bool close = std::fabs(x - p2.x) + std::fabs(y - p2.y) <= kCloseDistance;
  m_track[m_trackSize++] = STROKE_TRACK_POINT{x, y, pressure, dtime, close ? 1 : 0};

  if (!m_track[2].drawn) draw_held_segment(surface);

  if (close) return stroke_to(surface, x, y, pressure, dtime);
  return true;
}

void Brush::endstroke(Surface* surface) {
  if (m_trackSize < 2) return;
  const STROKE_TRACK_POINT& last = m_track[m_trackSize - 1];
  if (!last.drawn) stroke_to(surface, last.x, last.y, last.pressure, last.dtime);
  m_trackSize = 0;
}

}  // namespace corvel
