#pragma once
// The cubic segments of input smoothing, in double precision.

namespace corvel {

struct DPOINT {
  double x;
  double y;
};

// Control points c1, c2 of the segment from p1 to p2, shaped by its neighbours p0 and p3.
void bezier_control_points(DPOINT p0, DPOINT p1, DPOINT p2, DPOINT p3, DPOINT* c1, DPOINT* c2);

// The points of the segment at t = k / (n + 1), k = 1..n, by forward differences, then p2 itself.
class BezierSteps {
 public:
  BezierSteps(DPOINT p1, DPOINT c1, DPOINT c2, DPOINT p2, int n);
  int count() const { return m_n + 1; }
  // The next point; after n curve points it gives p2.
  DPOINT next();

 private:
  DPOINT m_p2;
  int m_n;
  int m_k = 0;
  DPOINT m_f, m_df, m_ddf, m_dddf;
};

}  // namespace corvel
