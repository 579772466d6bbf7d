/*
 * Computes the transform quad's geometry in plain doubles: building it from integer bounds, moving
 * a corner or edge handle, finding the handle under a point, rotating about the centre and fitting
 * an affine map between two quads. dragHandle relies on the file-local intersect and slide, which
 * keep each moved corner on a line of the quad the drag started from; every function returns a new
 * quad and leaves its input as it was.
 */
#include "TransformQuad.h"

#include <cmath>
#include <cstdlib>

namespace quad {

namespace {

// Below this absolute cross product two directions count as parallel in intersect, and three
// points as collinear in GetTransformPoints3.
constexpr double kParallel = 1e-9;
constexpr int kGrab = 8;

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// Where the line through a with direction da meets the line through b with direction db; none
// when they are parallel.
std::optional<Point> intersect(Point a, Point da, Point b, Point db) {
  const double det = da.x * db.y - da.y * db.x;
  if (std::abs(det) < kParallel) return std::nullopt;
  const Point ab = b - a;
  const double t = (ab.x * db.y - ab.y * db.x) / det;
  return Point{a.x + t * da.x, a.y + t * da.y};
}

// Moves `moved` onto the line through `fixed` and itself, where the line through `through` with
// direction `along` crosses it. A near-vertical line keeps the corner's y and adds the drag's.
void slide(Quad& out, const Quad& in, int moved, int fixed, Point through, Point along, double dy,
           double vertical) {
  const std::optional<Point> hit = intersect(in[fixed], in[moved] - in[fixed], through, along);
  if (!hit) return;
  out[moved] = *hit;
  if (std::abs(in[moved].x - in[fixed].x) < vertical) out[moved].y = in[moved].y + dy;
}

}  // namespace

Quad fromBounds(int x, int y, int width, int height) {
  // The far edges are summed in double, so x + width cannot overflow int; the centre uses integer
  // halves, so width 5 at x 0 puts it at 2.
  const double left = x, top = y, right = double(x) + width, bottom = double(y) + height;
  return {Point{left, top}, Point{left, bottom}, Point{right, bottom}, Point{right, top},
          Point{double(x + width / 2), double(y + height / 2)}};
}

std::optional<Quad> layerQuad(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  return fromBounds(x, y, width, height);
}

Quad dragHandle(const Quad& in, int handle, Point d) {
  Quad out = in;
  if (handle < 0 || handle > 7) return out;
  // k is the handle's corner, n the next corner, v the one before and o the opposite; handle 6
  // gives k 3, n 0, v 2, o 1.
  const int k = handle / 2;
  const int n = handle < 6 ? k + 1 : 0;
  const int v = handle < 2 ? 3 : k - 1;
  const int o = (k + 2) % 4;
  if (handle % 2 == 0) {
    const Point moved = in[k] + d;
    out[k] = moved;
    // Each neighbour slides along its edge towards the opposite corner until it meets the line
    // through the moved corner parallel to its old edge: bounds (0, 0, 10, 20) with handle 0
    // dragged by (2, 3) give (2, 3), (2, 20), (10, 20), (10, 3) and centre (6, 11.5).
    slide(out, in, v, o, moved, in[v] - in[k], d.y, 0.0001);
    slide(out, in, n, o, moved, in[n] - in[k], d.y, 0.0001);
  } else {
    // The edge keeps its direction through its moved midpoint and its ends slide along the
    // neighbouring edges, so handle 1 dragged by (2, 0) on the same bounds takes corners 0 and 1
    // to (2, 0) and (2, 20).
    const Point edge = in[n] - in[k];
    const Point mid{(in[k].x + in[n].x) / 2 + d.x, (in[k].y + in[n].y) / 2 + d.y};
    slide(out, in, n, o, mid, edge, d.y, 0.000001);
    slide(out, in, k, v, mid, edge, d.y, 0.000001);
  }
  out[4] = {(out[0].x + out[2].x) / 2, (out[0].y + out[2].y) / 2};
  return out;
}

int hitTest(const Quad& q, Point p) {
  const auto near = [&](Point c) { return std::abs(p.x - c.x) < kGrab && std::abs(p.y - c.y) < kGrab; };
  for (int k = 0; k < 4; ++k) {
    if (near(q[k])) return 2 * k;
    const Point next = q[(k + 1) % 4];
    if (near({(q[k].x + next.x) / 2, (q[k].y + next.y) / 2})) return 2 * k + 1;
  }
  return -1;
}

std::optional<AFFINE_TRANSFORM> GetTransformPoints3(const Point from[4], const Point to[4]) {
  const double x0 = from[0].x, y0 = from[0].y, x1 = from[1].x, y1 = from[1].y, x2 = from[2].x, y2 = from[2].y;
  // den is (p0 − p1) × (p0 − p2); near zero the three points are collinear and no single map fits.
  const double den = (y0 - y2) * (x0 - x1) - (y0 - y1) * (x0 - x2);
  if (std::abs(den) < kParallel) return std::nullopt;
  const auto solve = [&](double X0, double X1, double X2, double& along, double& across, double& shift) {
    across = ((X0 - X2) * (x0 - x1) - (X0 - X1) * (x0 - x2)) / den;
    along = ((X0 - X1) * (y0 - y2) - (X0 - X2) * (y0 - y1)) / den;
    shift = X0 - along * x0 - across * y0;
  };
  double a, c, tx, b, d, ty;
  solve(to[0].x, to[1].x, to[2].x, a, c, tx);
  solve(to[0].y, to[1].y, to[2].y, b, d, ty);
  const Point p = from[3];
  // Written as a negated less-than, so a NaN from the solve also gives none.
  if (!(std::abs(a * p.x + c * p.y + tx - to[3].x) < 0.001) || !(std::abs(b * p.x + d * p.y + ty - to[3].y) < 0.001))
    return std::nullopt;
  // The floats go in the order a, b, c, d, tx, ty, where x' = a·x + c·y + tx and y' = b·x + d·y +
  // ty.
  return AFFINE_TRANSFORM{float(a), float(b), float(c), float(d), float(tx), float(ty)};
}

Quad rotated(const Quad& in, double degrees) {
  const double r = degrees * 3.1415926 / 180, cs = std::cos(r), sn = std::sin(r);
  Quad out = in;
  const Point c = in[4];
  for (int i = 0; i < 4; ++i) {
    const Point p = in[i] - c;
    out[i] = {c.x + p.x * cs - p.y * sn, c.y + p.x * sn + p.y * cs};
  }
  return out;
}

}  // namespace quad
