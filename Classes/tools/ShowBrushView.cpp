/*
 * Runs the brush preview. createCanvas makes the 1024 × 1024 document once. showBrush restarts the
 * stroke with a new brush on a cleared layer, drawNextPoint adds one point per scheduled tick
 * until the step passes the strip's scaled width, and draw shows the centred canvas region under
 * the strip. The stroke is a sine wave computed in window points and mapped into canvas pixels
 * through the document's view rectangle. m_stroking records whether a beginOneStroke is still
 * waiting for its endOneStroke.
 */
#include "ShowBrushView.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "BrushNameFile.h"
#include "Director.h"
#include "Log.h"
#include "ToolHost.h"

namespace tools {

namespace {

constexpr uint32_t kStrokeColour = 0;
constexpr float kPressure = 0.5f;
// Above 5 s the engine places the brush afresh without a dab: the stroke starts cleanly.
constexpr float kFirstInterval = 5.1f;
constexpr uint32_t kGreenBand = 0x00FF00FF;
constexpr uint32_t kBlueBand = 0x0000FFFF;
// Taking the time again finds a free name at once in practice; a frozen clock must not loop.
constexpr int kNameAttempts = 1000;

// The preview document's callback answers every code with 0.
int ignoreCallback(int, int) { return 0; }

// %f gives six decimals: 1.5 seconds becomes "<folder>/1.500000.skdb".
std::string documentName(const std::string& folder, double seconds) {
  char name[64];
  std::snprintf(name, sizeof name, "%f.skdb", seconds);
  return folder + "/" + name;
}

}  // namespace

ShowBrushView::ShowBrushView(const DocCalls& calls) : m_calls(calls) { setTouchEnabled(false); }

ShowBrushView* ShowBrushView::create(const DocCalls& calls) { return scene::autoreleased(new ShowBrushView(calls)); }

// The brush goes while its document still exists, then the document.
ShowBrushView::~ShowBrushView() {
  if (m_document) {
    if (m_brush) m_calls.brushDestroy(m_document, m_brush);
    m_calls.destroy(m_document);
  }
  removeAllChildren();
}

void ShowBrushView::setContentSize(scene::Size size) {
  scene::Layer::setContentSize(size);
  createCanvas();
}

void ShowBrushView::createCanvas() {
  // m_scale is reset to 2 on every layout, even when the document already exists.
  m_scale = 2;
  // A second layout keeps the document it has: each would leave a file and a writer thread.
  if (m_document) return;
  ToolHost& host = ToolHost::current();
  const std::string folder = host.getTemporaryDirectory();
  if (folder.empty()) {
    scene::log("brush preview: no temporary folder, no preview document");
    return;
  }
  double seconds = host.getTimeIntervalSince1970();
  std::string path = documentName(folder, seconds);
  std::error_code error;
  // A taken name is retried with the time read again, or 1 µs later if the clock has not moved;
  // after kNameAttempts tries the last name is used.
  for (int attempt = 0; attempt < kNameAttempts && std::filesystem::exists(path, error); ++attempt) {
    const double again = host.getTimeIntervalSince1970();
    seconds = again > seconds ? again : seconds + 1e-6;
    path = documentName(folder, seconds);
  }
  m_document = m_calls.createWithSize(path.c_str(), ignoreCallback, -kCanvasSize / 2, -kCanvasSize / 2, kCanvasSize,
                                      kCanvasSize, kCanvasSize, kCanvasSize);
  if (!m_document) {
    scene::log("brush preview: cannot create %s", path.c_str());
    return;
  }
  // m_path is set only once a document exists.
  m_path = path;
  m_brush = m_calls.brushCreateFromPackage(m_document, "brush_1.bru");
}

void ShowBrushView::strokePoint(int t, int& x, int& y) const {
  int vx = 0, vy = 0, vw = 0, vh = 0;
  if (m_document) m_calls.getViewRect(m_document, &vx, &vy, &vw, &vh);
  // The centre is truncated. Without a document the view rectangle is all zero, which puts every
  // point at 0, 0.
  const double cx = std::trunc(vw / 2.0 + vx), cy = std::trunc(vh / 2.0 + vy);
  const scene::Size visible = scene::Director::shared().visibleSize();
  const double W = visible.width, H = visible.height;
  const double cw = m_contentSize.width, ch = m_contentSize.height, s = m_scale;
  // Window x starts at the left edge of a strip s × width wide, centred in the window, and moves
  // one point per step. Window y, measured from the top, is a sine with a period of 600 steps and
  // an amplitude of s × height / 4.
  const double px = (W - s * cw) / 2 + t;
  const double py = H - (H / 2 + ch * s * 0.25 * std::sin(2 * std::numbers::pi * t / 600));
  // With a 1024 × 768 window, a 300 × 60 strip, s = 2 and view rectangle -512, -512, 1024 × 1024:
  // t = 0 gives (-300, 0) and t = 150 gives (-150, -30), since canvas y grows down.
  x = static_cast<int>(cx + (px - W / 2) * vw / kCanvasSize);
  y = static_cast<int>(cy + (py - H / 2) * vh / kCanvasSize);
}

ShowBrushView::Region ShowBrushView::sourceRegion() const {
  const float w = float(m_scale) * m_contentSize.width, h = float(m_scale) * m_contentSize.height;
  // Centred in the 1024 canvas, measured from its corner: a 300 × 60 strip at scale 2 gives 212,
  // 452 to 812, 572.
  const float x0 = (kCanvasSize - w) / 2, y0 = (kCanvasSize - h) / 2;
  return {x0, y0, x0 + w, y0 + h};
}

bool ShowBrushView::isStroking() const { return m_stroking; }

void ShowBrushView::endStroke() {
  // The tick is cancelled even when no stroke is open; endOneStroke is called only for an open
  // one.
  unschedule(&ShowBrushView::drawNextPoint);
  if (!m_stroking) return;
  m_stroking = false;
  m_calls.endOneStroke(m_document);
}

void ShowBrushView::showBrush(const std::string& name) {
  if (!m_document) return;
  // The running stroke ends before the layer is cleared under it.
  endStroke();
  if (m_brush) m_calls.brushDestroy(m_document, m_brush);
  m_brush = nullptr;
  // Names come from user files: only bare ones reach the package.
  if (isUsableBrushName(name)) {
    const std::string entry = name + ".bru";
    m_brush = m_calls.brushCreateFromPackage(m_document, entry.c_str());
  } else {
    scene::log("brush preview: refused brush name \"%s\"", name.c_str());
  }
  const int layer = m_calls.layerGetActive(m_document);
  m_calls.layerClear(m_document, layer);
  if (name.find("Blur_") != std::string::npos) {
    m_calls.setCellsColor(m_document, layer, -4, -1, kGreenBand, 4, 2);
    m_calls.setCellsColor(m_document, layer, 0, -1, kBlueBand, 4, 2);
  }
  // Step 0 is placed with kFirstInterval; the first tick draws step 0 again with kInterval and
  // then advances.
  m_step = 0;
  m_calls.beginOneStroke(m_document);
  m_stroking = true;
  if (m_brush) {
    int x = 0, y = 0;
    strokePoint(m_step, x, y);
    m_calls.strokeTo(m_document, m_brush, kStrokeColour, x, y, kPressure, kFirstInterval);
  }
  schedule(&ShowBrushView::drawNextPoint, kInterval);
}

void ShowBrushView::drawNextPoint(float) {
  // Stops once m_step passes s × width: at width 300 and scale 2, steps 0, 20, … 600 are drawn, 31
  // ticks, and the 32nd ends the stroke.
  if (!m_brush || m_step > m_scale * int(m_contentSize.width)) {
    endStroke();
    return;
  }
  int x = 0, y = 0;
  strokePoint(m_step, x, y);
  m_calls.strokeTo(m_document, m_brush, kStrokeColour, x, y, kPressure, kInterval);
  m_step += kStepGrowth;
}

void ShowBrushView::draw() {
  scene::Layer::draw();
  if (!m_document) return;
  const float H = scene::Director::shared().visibleSize().height;
  const Region source = sourceRegion();
  m_calls.refreshDisplay(m_document);
  // Its refresh steps run in the frames, which must keep coming until it is done.
  if (m_calls.isRefreshing(m_document) == 1) scene::Director::shared().setNeedsDisplay();
  // The destination in the document view's convention; the node's transform places it.
  m_calls.displayRect(m_document, source.x0, source.y0, source.x1, source.y1, 0, H - m_contentSize.height,
                      m_contentSize.width, H);
}

}  // namespace tools
