#pragma once
// The transform quad's geometry: four corners and a centre in canvas coordinates, its handles,
// dragging a handle and the affine map between two quads. Pure functions in double; no canvas.
//
// Corner 0 is the bound rectangle's (x, y), then (x, y + h), (x + w, y + h), (x + w, y); point 4 is
// the centre. Corner k has handle 2k; the midpoint of the edge from corner k to the next has 2k + 1.

#include <array>
#include <optional>

#include "docapi.h"

namespace quad {

struct Point {
  double x = 0, y = 0;
};

using Quad = std::array<Point, 5>;

// The quad around a bound rectangle, the centre with integer halves.
Quad fromBounds(int x, int y, int width, int height);

// The quad transform mode shows around a layer's bounds; none for empty bounds, where an empty
// layer has nothing to transform and a zero quad would give parallel lines.
std::optional<Quad> layerQuad(int x, int y, int width, int height);

// The quad after dragging `handle` by d. A step whose lines are parallel leaves the corners it
// would move where they were; the centre is the midpoint of corners 0 and 2.
Quad dragHandle(const Quad& quad, int handle, Point d);

// The handle within 8 points of p in both axes, corners and edges in the order 0, 1, 2, ...; -1
// for none. The points are window points.
int hitTest(const Quad& windowQuad, Point p);

// The affine map taking from[0..2] onto to[0..2]; none when those are collinear or when it takes
// from[3] more than 0.001 away from to[3].
std::optional<AFFINE_TRANSFORM> GetTransformPoints3(const Point from[4], const Point to[4]);

// The corners rotated by `degrees` about point 4, which stays.
Quad rotated(const Quad& quad, double degrees);

}  // namespace quad
