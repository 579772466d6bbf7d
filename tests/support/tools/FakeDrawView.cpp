/*
 * Fake draw view for the tools: each command appends a line of its name and arguments through
 * log(), and each query returns a field the test sets beforehand. Some setters also store their
 * value (layer alpha, background zoom, text format, last filter value), so a later getter sees it.
 * Numbers print with %g and flags as 1 or 0, so a line reads like "setLayerAlpha 128 1".
 */
#include "FakeDrawView.h"

#include <cstdio>

namespace tooltest {

namespace {
std::string number(double v) {
  char text[32];
  // %g keeps six significant digits: 0.5 prints as 0.5, 2.0 as 2.
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}
std::string flag(bool b) { return b ? "1" : "0"; }
}  // namespace

FakeDrawView::FakeDrawView() = default;

void FakeDrawView::selectBrush(const std::string& name) { log("selectBrush " + name); }
void FakeDrawView::setBrushSetting(int setting, float value) {
  // The float is widened to double and %g rounds away its error: 0.1f prints as 0.1.
  log("setBrushSetting " + std::to_string(setting) + " " + number(value));
}

int FakeDrawView::getLayerCount() { return layerCount; }
int FakeDrawView::getActiveLayerOrder() { return activeLayerOrder; }
void FakeDrawView::addLayer() { log("addLayer"); }
void FakeDrawView::addTextLayer() { log("addTextLayer"); }
void FakeDrawView::deleteLayer() { log("deleteLayer"); }
void FakeDrawView::clearLayer() { log("clearLayer"); }
bool FakeDrawView::setAutoSelection(bool on) {
  log("setAutoSelection " + flag(on));
  // Reports the request as granted by returning it unchanged.
  return on;
}
int FakeDrawView::setLayerMoveOffset(int dx, int dy) {
  log("setLayerMoveOffset " + std::to_string(dx) + " " + std::to_string(dy));
  // The result is whatever the test put in moveOffsetResult; no offset is kept.
  return moveOffsetResult;
}
void FakeDrawView::setLayerOffset(int x, int y) { log("setLayerOffset " + std::to_string(x) + " " + std::to_string(y)); }
void FakeDrawView::setLayerAlpha(int alpha, bool commit) {
  // Stored whether or not it commits, so getLayerAlpha returns the last value set.
  layerAlpha = alpha;
  log("setLayerAlpha " + std::to_string(alpha) + " " + flag(commit));
}
int FakeDrawView::getLayerAlpha() { return layerAlpha; }
void FakeDrawView::setLayerRowSize(scene::Size size) {
  log("setLayerRowSize " + number(size.width) + " " + number(size.height));
}
tools::IntRect FakeDrawView::getCanvasViewRect() { return viewRect; }
tools::IntRect FakeDrawView::getCanvasBoundRect() { return boundRect; }
int FakeDrawView::setColor(int red, int green, int blue) {
  log("setColor " + std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue));
  // Returns the red argument unchanged.
  return red;
}

void FakeDrawView::setBackgroundImage(const std::string& name, bool record, bool refresh) {
  log("setBackgroundImage " + name + " " + flag(record) + " " + flag(refresh));
}
void FakeDrawView::setBackgroundZoom(float zoom, bool commit) {
  // Stored whether or not it commits, so getBackgroundZoom returns the last zoom set.
  backgroundZoom = zoom;
  log("setBackgroundZoom " + number(zoom) + " " + flag(commit));
}
float FakeDrawView::getBackgroundZoom() { return backgroundZoom; }

// The layer is ignored: every layer shares the one format field.
TEXT_DRAWING_FORMAT FakeDrawView::getTextDrawingFormat(int) { return format; }
int FakeDrawView::setTextDrawingFormat(const TEXT_DRAWING_FORMAT& f, bool record) {
  format = f;
  // Only the record flag is logged; the format itself stays in format for the test to inspect.
  log("setTextDrawingFormat " + flag(record));
  return 0;
}
int FakeDrawView::setTextFromEditBox(const std::string& text) {
  log("setTextFromEditBox " + text);
  return 0;
}
void FakeDrawView::onTextEditEnded() { log("onTextEditEnded"); }
void FakeDrawView::setTextRenderFlag(int f) { log("setTextRenderFlag " + std::to_string(f)); }
void FakeDrawView::postTextState(int layer) { log("postTextState " + std::to_string(layer)); }
void FakeDrawView::postDefaultTextState() { log("postDefaultTextState"); }
void FakeDrawView::postBezierPathPoints(int layer) { log("postBezierPathPoints " + std::to_string(layer)); }

void FakeDrawView::selectImageFilter(const std::string& name) { log("selectImageFilter " + name); }
int FakeDrawView::setImageFilterParams(int parameter, UNI_VALUE value, bool record) {
  lastFilterValue = value;
  // Only fValue is printed; the whole value is kept in lastFilterValue.
  log("setImageFilterParams " + std::to_string(parameter) + " " + number(value.fValue) + " " + flag(record));
  return 0;
}
void FakeDrawView::postImageFilterBar() { log("postImageFilterBar"); }

void FakeDrawView::zoomInStep() { log("zoomInStep"); }
void FakeDrawView::zoomOutStep() { log("zoomOutStep"); }

void FakeDrawView::setTransformMode(bool on) { log("setTransformMode " + flag(on)); }
void FakeDrawView::rotateTransform(float degrees, bool commit) {
  log("rotateTransform " + number(degrees) + " " + flag(commit));
}
// Only logged: the fake keeps no transform state, so tests check the order of the lines.
void FakeDrawView::applyTransform() { log("applyTransform"); }

}  // namespace tooltest
