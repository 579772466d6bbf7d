#pragma once
// The focus engine's way to the rectangle marker laid over the scribble view. The marker widget
// implements it; the engine holds it without owning it and calls it on the main thread only.
// Rectangles are in the scribble view's points, origin lower left, y up.

#include "FocusRect.h"

class MarkerLink {
 public:
  virtual FocusRect getRectangleRect() const = 0;
  virtual void setRectangleRect(const FocusRect& rect) = 0;

 protected:
  ~MarkerLink() = default;
};
