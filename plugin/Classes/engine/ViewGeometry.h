#pragma once
// Where the photo, the canvas and the marker lie on the screen, as plain arithmetic.
//
// Three coordinate spaces: the window (the overlay widget laid over the painting view, in points,
// origin lower left, y up), the scribble view (a frame inside the window, same orientation) and
// the canvas (the document's units, origin at the canvas centre, y down on the screen). The
// painting view shows the document's view rectangle centred in the window. The two conversions
// differ on purpose: window → canvas scales by the view's scale and halves the view rectangle
// exactly; canvas → window scales by canvas width / view width and halves it by integer division.
// Placing the marker adds 1 to its top edge and measuring it subtracts 1, so the two agree.
//
// A value type: the engine fills one from the document and the view layout on the main thread.

#include <optional>

#include "FocusRect.h"

struct ViewGeometry {
  // The document: its view rectangle and canvas size, in canvas units.
  int viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
  int canvasWidth = 0, canvasHeight = 0;
  // The window's content size and the scribble view's frame in it, in points.
  double contentWidth = 0, contentHeight = 0;
  FocusRect viewFrame;
  // Points per canvas unit.
  double scale = 0;

  // Whole canvas units (truncated), returned as floating point.
  FocusPoint windowToCanvas(FocusPoint window) const;
  FocusPoint canvasToWindow(FocusPoint canvas) const;
  FocusPoint windowToView(FocusPoint window) const;
  FocusPoint viewToWindow(FocusPoint view) const;

  // The photo's rectangle in the scribble view from the image layer's left-top corner in canvas
  // units and the photo's pixel size.
  FocusRect imageRectInView(int layerX, int layerY, int imageWidth, int imageHeight) const;
  // The marker over a cut rectangle (photo pixels) of the image layer at (layerX, layerY).
  FocusRect markerOverCut(int layerX, int layerY, const FocusRect& cut) const;
  // The cut rectangle (whole photo pixels) a marker in the scribble view covers.
  FocusRect cutUnderMarker(const FocusRect& marker, int layerX, int layerY) const;

  // The canvas point under the centre of the scribble view.
  FocusPoint canvasAtViewCentre() const;
};

// The scale that fits a photo into a frame, whole photo visible.
double fitScale(double frameWidth, double frameHeight, int imageWidth, int imageHeight);

// The view rectangle of a zoom to scale s that keeps the canvas point (px, py) where it is; the
// width and height are the canvas size over s. from: the scale before.
struct ViewRect {
  int x = 0, y = 0, width = 0, height = 0;
};
ViewRect zoomedViewRect(const ViewGeometry& g, double from, double to);
// The view rectangle at scale s centred on the canvas origin.
ViewRect fittedViewRect(int canvasWidth, int canvasHeight, double scale);
// The view rectangle, at the same scale and size, that keeps the canvas point under the scribble
// view's centre there when the window's content or the view's frame changes from before to after.
ViewRect relaidViewRect(const ViewGeometry& before, const ViewGeometry& after);

// Where an imported photo's image layer goes (canvas units) so that its centre lies under the
// scribble view's centre; the window is the view two levels up.
void importPlacement(const ViewGeometry& g, int imageWidth, int imageHeight, int& left, int& top);
// The marker after an import: the middle two thirds of the photo's rectangle in the view.
FocusRect importMarker(const FocusRect& imageRectInView, double frameWidth, double frameHeight);

// The eraser cursor's circle in points: 2 · scale · e^((v − ln scale) / 0.85) for the radius
// slider's value v, so that it matches the eraser's dabs at every zoom; 20 without a slider.
double eraserCursorDiameter(std::optional<float> sliderValue, double scale);
