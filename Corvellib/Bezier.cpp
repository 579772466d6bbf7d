/*
 * Two cubic curve helpers. bezier_control_points derives control points for the segment p1 to p2
 * of a polyline from its neighbours. BezierSteps walks a cubic by forward differencing, adding
 * differences instead of evaluating the polynomial at each point.
 */
#include "Bezier.h"

#include <cmath>

namespace corvel {

void bezier_control_points(DPOINT p0, DPOINT p1, DPOINT p2, DPOINT p3, DPOINT* c1, DPOINT* c2) {
  const DPOINT m01{(p0.x + p1.x) * 0.5, (p0.y + p1.y) * 0.5};
  const DPOINT m12{(p1.x + p2.x) * 0.5, (p1.y + p2.y) * 0.5};
  const DPOINT m23{(p2.x + p3.x) * 0.5, (p2.y + p3.y) * 0.5};
  const double l1 = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y));
  const double l2 = std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y));
  const double l3 = std::sqrt((p3.x - p2.x) * (p3.x - p2.x) + (p3.y - p2.y) * (p3.y - p2.y));
  // k1 and k2 split the midpoint lines in the ratio of the segment lengths, so l1 + l2 and l2 + l3
  // must not be 0. Example: (0,0), (1,0), (2,0), (3,0) give k1 = k2 = 0.5, b1 = (1,0), b2 = (2,0),
  // c1 = (1.4,0) and c2 = (1.6,0).
  const double k1 = l1 / (l1 + l2);
  const double k2 = l2 / (l2 + l3);
  const DPOINT b1{m01.x + (m12.x - m01.x) * k1, m01.y + (m12.y - m01.y) * k1};
  const DPOINT b2{m12.x + (m23.x - m12.x) * k2, m12.y + (m23.y - m12.y) * k2};
  *c1 = DPOINT{p1.x + 0.8 * (m12.x - b1.x), p1.y + 0.8 * (m12.y - b1.y)};
  *c2 = DPOINT{p2.x + 0.8 * (m12.x - b2.x), p2.y + 0.8 * (m12.y - b2.y)};
}

BezierSteps::BezierSteps(DPOINT p1, DPOINT c1, DPOINT c2, DPOINT p2, int n)
    : m_p2(p2), m_n(n < 0 ? 0 : n), m_f(p1) {
  const double h = 1.0 / (m_n + 1);
  const double h2 = h * h, h3 = h2 * h;
  const DPOINT t1{p1.x - 2.0 * c1.x + c2.x, p1.y - 2.0 * c1.y + c2.y};
  const DPOINT t2{3.0 * (c1.x - c2.x) - p1.x + p2.x, 3.0 * (c1.y - c2.y) - p1.y + p2.y};
  // m_df, m_ddf and m_dddf are the first three forward differences of the curve at t = 0 for step
  // h.
  m_df = DPOINT{3.0 * h * (c1.x - p1.x) + 3.0 * h2 * t1.x + h3 * t2.x,
                3.0 * h * (c1.y - p1.y) + 3.0 * h2 * t1.y + h3 * t2.y};
  m_ddf = DPOINT{6.0 * h2 * t1.x + 6.0 * h3 * t2.x, 6.0 * h2 * t1.y + 6.0 * h3 * t2.y};
  m_dddf = DPOINT{6.0 * h3 * t2.x, 6.0 * h3 * t2.y};
}

DPOINT BezierSteps::next() {
  // Once all steps are taken, p2 itself is returned, not the accumulated point, and so on every
  // later call.
  if (m_k >= m_n) return m_p2;
  ++m_k;
  m_f.x += m_df.x;
  m_f.y += m_df.y;
  m_df.x += m_ddf.x;
  m_df.y += m_ddf.y;
  m_ddf.x += m_dddf.x;
  m_ddf.y += m_dddf.y;
  return m_f;
}

}  // namespace corvel
