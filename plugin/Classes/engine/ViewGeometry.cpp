/*
 * Converts points between the window, the scribble view and the canvas, and derives view
 * rectangles, marker rectangles and import placements from one filled ViewGeometry. The two
 * window/canvas conversions are the core. The member rectangle functions combine them with the
 * scribble view's frame offset. The free functions compute a new view rectangle for a zoom, a fit
 * or a relayout, or a placement for an imported photo.
 */
#include "ViewGeometry.h"

#include <cmath>

FocusPoint ViewGeometry::windowToCanvas(FocusPoint window) const {
  // The window's y is flipped as contentHeight − y, so canvas y runs down. Example: view (−100,
  // −50, 200, 100), content 400 × 300, scale 2, window (300, 150): x = 0 + (300 − 200) / 2 = 50,
  // and y = 0 + (150 − 150) / 2 = 0.
  return {std::trunc(viewX + viewWidth / 2.0 + (window.x - contentWidth / 2) / scale),
          std::trunc(viewY + viewHeight / 2.0 + ((contentHeight - window.y) - contentHeight / 2) / scale)};
}

FocusPoint ViewGeometry::canvasToWindow(FocusPoint canvas) const {
  // This direction scales by canvasWidth / viewWidth rather than by scale, and viewWidth / 2 is
  // integer division. With an odd view width, a point sent out and back can move by a unit.
  const double e = double(canvasWidth) / viewWidth;
  return {(canvas.x - (viewX + viewWidth / 2)) * e + contentWidth / 2,
          contentHeight - (contentHeight / 2 + (canvas.y - (viewY + viewHeight / 2)) * e)};
}

FocusPoint ViewGeometry::windowToView(FocusPoint window) const {
  return {window.x - viewFrame.x, window.y - viewFrame.y};
}

FocusPoint ViewGeometry::viewToWindow(FocusPoint view) const {
  return {view.x + viewFrame.x, view.y + viewFrame.y};
}

FocusRect ViewGeometry::imageRectInView(int layerX, int layerY, int imageWidth, int imageHeight) const {
  const FocusPoint corner = windowToView(canvasToWindow({double(layerX), double(layerY)}));
  // canvasToWindow of the layer's left-top corner gives the photo's top edge. The view's y runs
  // up, so the rectangle's origin is that edge minus the scaled height.
  return {corner.x, corner.y - imageHeight * scale, imageWidth * scale, imageHeight * scale};
}

FocusRect ViewGeometry::markerOverCut(int layerX, int layerY, const FocusRect& cut) const {
  const FocusPoint corner = windowToView(canvasToWindow({layerX + cut.x, layerY + cut.y}));
  // The + 1 here is undone by the − 1 in cutUnderMarker, so a marker placed over a cut measures
  // back to the same cut.
  return {corner.x, corner.y - cut.height * scale + 1, cut.width * scale, cut.height * scale};
}

FocusRect ViewGeometry::cutUnderMarker(const FocusRect& marker, int layerX, int layerY) const {
  // The marker's top edge in view coordinates is y + height; the − 1 mirrors the + 1 in
  // markerOverCut.
  const FocusPoint canvas = windowToCanvas(viewToWindow({marker.x, marker.y + marker.height - 1}));
  return {std::trunc(canvas.x - layerX), std::trunc(canvas.y - layerY), std::trunc(marker.width / scale),
          std::trunc(marker.height / scale)};
}

FocusPoint ViewGeometry::canvasAtViewCentre() const {
  return windowToCanvas({viewFrame.x + viewFrame.width / 2, viewFrame.y + viewFrame.height / 2});
}

double fitScale(double frameWidth, double frameHeight, int imageWidth, int imageHeight) {
  // Compares aspect ratios: a photo relatively taller than the frame fits by height. Example:
  // frame 400 × 300, photo 800 × 800, 1 > 0.75, so the scale is 300 / 800 = 0.375.
  return double(imageHeight) / imageWidth > frameHeight / frameWidth ? frameHeight / imageHeight
                                                                     : frameWidth / imageWidth;
}

ViewRect zoomedViewRect(const ViewGeometry& g, double from, double to) {
  const FocusPoint p = g.canvasAtViewCentre();
  // Keeps the centre point p fixed on screen, with a new origin of p − (p − old origin) · from /
  // to. Example: p.x 100, viewX 0, from 1, to 2 gives x = 50.
  return {int(std::trunc(p.x - (p.x - g.viewX) * from / to)), int(std::trunc(p.y - (p.y - g.viewY) * from / to)),
          int(std::trunc(g.canvasWidth / to)), int(std::trunc(g.canvasHeight / to))};
}

ViewRect fittedViewRect(int canvasWidth, int canvasHeight, double scale) {
  // The origin is minus half the size, which centres the rectangle on canvas (0, 0).
  return {int(std::trunc(-canvasWidth / scale * 0.5)), int(std::trunc(-canvasHeight / scale * 0.5)),
          int(std::trunc(canvasWidth / scale)), int(std::trunc(canvasHeight / scale))};
}

ViewRect relaidViewRect(const ViewGeometry& before, const ViewGeometry& after) {
  // The view's centre measured from the content's centre, in points, y up; canvas y runs down.
  const auto offset = [](const ViewGeometry& g) {
    return FocusPoint{g.viewFrame.x + g.viewFrame.width / 2 - g.contentWidth / 2,
                      g.viewFrame.y + g.viewFrame.height / 2 - g.contentHeight / 2};
  };
  // Canvas y runs down while window y runs up, so the y shift is subtracted where the x shift is
  // added.
  const FocusPoint from = offset(before), to = offset(after);
  // Rounded, not truncated: leaving full screen takes back exactly what entering it moved.
  return {before.viewX + int(std::lround((from.x - to.x) / before.scale)),
          before.viewY - int(std::lround((from.y - to.y) / before.scale)), before.viewWidth, before.viewHeight};
}

void importPlacement(const ViewGeometry& g, int imageWidth, int imageHeight, int& left, int& top) {
  const double cx = g.viewFrame.x + g.viewFrame.width / 2, cy = g.viewFrame.y + g.viewFrame.height / 2;
  const double wv = g.contentWidth, hv = g.contentHeight;
  // Example: view centred in the content, photo 801 wide: trunc(0 − 400.5) = −400.
  left = int(std::trunc(std::trunc((cx - wv / 2) / g.scale) - imageWidth / 2.0));
  // hv − cy − hv / 2 flips the window's upward y into the canvas's downward y.
  top = int(std::trunc(std::trunc((hv - cy - hv / 2) / g.scale) - imageHeight / 2.0));
}

FocusRect importMarker(const FocusRect& imageRectInView, double frameWidth, double frameHeight) {
  const double w = 2.0 / 3.0 * imageRectInView.width, h = 2.0 / 3.0 * imageRectInView.height;
  // Only the photo rectangle's size is used; the marker is centred in the frame wherever the photo
  // lies.
  return {frameWidth / 2 - w / 2, frameHeight / 2 - h / 2, w, h};
}

double eraserCursorDiameter(std::optional<float> sliderValue, double scale) {
  // A non-positive scale also gives 20, since std::log needs a positive argument.
  if (!sliderValue || scale <= 0) return 20;
  // Example: slider value 0 at scale 1 gives 2 · 1 · e⁰ = 2 points.
  return 2 * scale * std::exp((*sliderValue - std::log(scale)) / 0.85);
}
