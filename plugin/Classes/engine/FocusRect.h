#pragma once
// Points and rectangles of the focus views in points, origin lower left, y up (the Qt widgets
// flip at their own boundary), and of photos and canvases in their own units.

struct FocusPoint {
  double x = 0, y = 0;
};

struct FocusRect {
  double x = 0, y = 0, width = 0, height = 0;

  bool operator==(const FocusRect&) const = default;
};
