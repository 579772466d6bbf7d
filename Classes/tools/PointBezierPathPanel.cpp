/*
 * Builds the text-on-path panel's fifteen preset buttons and eight coordinate sliders on its first
 * layout with a positive height, and converts between the sliders' window points and the text
 * format's canvas pixels. A preset button rebuilds all four control points from p[0], writes them,
 * then sends them back through setPoints. A slider writes one coordinate: live while dragging,
 * committed on release. setPoints moves the sliders with m_apply cleared, and a tagged 0.5 s
 * action sets it again, so slider events in that window only relabel. Every conversion reads the
 * document view's view rectangle at the moment it runs.
 */
#include "PointBezierPathPanel.h"

#include <cstdio>
#include <string>

#include "CCMyControlSlider.h"
#include "CallFunc.h"
#include "ControlButton.h"
#include "DelayTime.h"
#include "Dictionary.h"
#include "Director.h"
#include "Float.h"
#include "InterfaceImages.h"
#include "Label.h"
#include "Sequence.h"

namespace {

// Touch priority given to each preset button and slider.
constexpr int kControlPriority = -10;
constexpr float kApplyDelay = 0.5f;
// Window points spanned by one view-rectangle width or height in both conversions, so with a
// 2048-wide view rectangle one canvas pixel is one window point.
constexpr float kWindowSpan = 2048;

// p[1], p[2] and p[3] from p[0], in canvas pixels (y down); row 15 serves any other tag.
struct Preset {
  // a and b offset p[1], c and d offset p[2], e and f offset p[3], each as x then y.
  float a, b, c, d, e, f;
};
// Row i belongs to preset button tag i + 1; row 0 keeps every point on p[0]'s row, with p[3] 800
// pixels to its right.
constexpr Preset kPresets[PointBezierPathPanel::kPresetCount] = {
    {50.0f, 0.0f, 700.0f, 0.0f, 800.0f, 0.0f},
    {-142.0f, 399.0f, 598.0f, 399.0f, 456.0f, 0.0f},
    {-238.0f, 507.0f, 384.0f, 507.0f, 146.0f, 0.0f},
    {383.0f, 259.0f, 417.0f, 259.0f, 800.0f, 0.0f},
    {212.0f, -162.0f, 588.0f, -162.0f, 800.0f, 0.0f},
    {383.0f, -298.0f, 417.0f, -298.0f, 800.0f, 0.0f},
    {312.92f, 236.73f, 341.3f, -241.35f, 684.34f, 19.3f},
    {242.95f, 425.2f, 246.53f, -351.8f, 455.88f, 50.48f},
    {-420.62f, -237.91f, -420.12f, -476.42f, 44.82f, -637.19f},
    {525.26f, 9.96f, 529.91f, -509.3f, 0.0f, -509.3f},
    {515.3f, 0.0f, 516.37f, 548.87f, 0.0f, 548.13f},
    {497.53f, -156.7f, 601.77f, -199.58f, 785.31f, -240.85f},
    {497.53f, 184.7f, 601.77f, 240.19f, 785.31f, 287.72f},
    {-0.69f, -208.88f, -2.68f, -387.13f, 0.3f, -571.92f},
    {-0.69f, 166.18f, -2.68f, 357.02f, -0.06f, 560.5f},
};

// Index 2i is p[i].x and 2i + 1 is p[i].y, the same offset the slider and label tags use.
constexpr const char* kKeys[8] = {"pointBezierPath_0_x", "pointBezierPath_0_y", "pointBezierPath_1_x",
                                  "pointBezierPath_1_y", "pointBezierPath_2_x", "pointBezierPath_2_y",
                                  "pointBezierPath_3_x", "pointBezierPath_3_y"};
constexpr const char* kLabelFormats[8] = {"p[0].x: %0.2f", "p[0].y: %0.2f", "p[1].x: %0.2f", "p[1].y: %0.2f",
                                          "p[2].x: %0.2f", "p[2].y: %0.2f", "p[3].x: %0.2f", "p[3].y: %0.2f"};
constexpr const char* kFirstLabels[8] = {"p[0].x: 0",   "p[0].y: 0", "p[1].x: 0",   "p[1].y: 0",
                                         "p[2].x: 800", "p[2].y: 0", "p[3].x: 800", "p[3].y: 0"};

// Index 0 to 7 in kKeys order; pointChanged checks the range before calling.
float* coordinate(TEXT_DRAWING_FORMAT& f, int index) {
  float* fields[8] = {&f.BPx0, &f.BPy0, &f.BPx1, &f.BPy1, &f.BPx2, &f.BPy2, &f.BPx3, &f.BPy3};
  return fields[index];
}

}  // namespace

PointBezierPathPanel::PointBezierPathPanel() { setName("PointBezierPathPanel"); }

PointBezierPathPanel::~PointBezierPathPanel() {
  removeAllChildren(true);
}

PointBezierPathPanel* PointBezierPathPanel::create() {
  auto* panel = new PointBezierPathPanel;
  if (!panel->init()) {
    panel->release();
    return nullptr;
  }
  return scene::autoreleased(panel);
}

// Every layout removes the base panel's done button. The controls are built only once, at the
// first size with a positive height, and later sizes do not move them.
void PointBezierPathPanel::setContentSize(scene::Size size) {
  CIPanel::setContentSize(size);
  removeDoneButton();
  if (!m_built && size.height > 0) {
    build(size.height);
    m_built = true;
  }
}

void PointBezierPathPanel::build(float H) {
  // hc is the height below the bar: five rows of preset buttons, q high with 1 point between them,
  // fill it, and the slider rows take eighths of it. With hc = 208, q = 40 and s = 26.
  const float hc = H - getBarHeight();
  const float q = (hc - 8) / 5, s = hc / 8;
  scene::Scale9Sprite* background = tools::interfaceScale9("text_bPathBG.png");
  background->setPreferredSize({226, hc});
  background->setAnchorPoint({0, 0});
  background->setPosition(scene::Point{2, 2});
  addChild(background, 1);

  for (int i = 0; i < kPresetCount; ++i) {
    char image[40];
    std::snprintf(image, sizeof image, "text_bPathType%d.png", i + 1);
    scene::Scale9Sprite* picture = tools::interfaceScale9(image);
    picture->setPreferredSize({74, q});
    scene::ControlButton* b = scene::ControlButton::create(picture);
    b->setPreferredSize({74, q});
    // Three columns 75 apart, starting at x 40; row i / 3 is centred q / 2 below its top,
    // truncated. With hc = 208, button tag 5 (i = 4) lands at (115, 147).
    b->setPosition(scene::Point{float((i % 3) * 75 + 40), float(int(hc - float(i / 3) * (q + 1) - q / 2))});
    b->setTag(i + 1);
    b->setTouchPriority(kControlPriority);
    b->addTarget(this, &PointBezierPathPanel::selectPreset, scene::Control::kEventTouchUpInside);
    addChild(b, 1);
  }

  const scene::Size visible = scene::Director::shared().visibleSize();
  for (int i = 0; i < 8; ++i) {
    // Row centres run from 7.5s down to 0.5s with p[0].x on top: with s = 26, 195 for p[0].x and
    // 13 for p[3].y.
    const float y = (7.5f - float(i)) * s;
    if (scene::Label* label = scene::Label::create(kFirstLabels[i], "Arial-BoldMT", 14)) {
      label->setColor({0, 0, 0});
      label->setAnchorPoint({0, 0.5f});
      label->setPosition(scene::Point{245, y});
      label->setTag(kFirstLabelTag + i);
      addChild(label, 1);
    }
    tools::CCMyControlSlider* slider = tools::CCMyControlSlider::create(
        "property_sliderTrack.png", "property_sliderTrack.png", "property_sliderThumb.png");
    if (!slider) continue;
    slider->setMinimumValue(0);
    // Even indexes are x coordinates ranged over the window width and odd ones y over its height,
    // so slider values are window points.
    slider->setMaximumValue(i % 2 == 0 ? visible.width : visible.height);
    slider->setValue(0);
    slider->setTouchPriority(kControlPriority);
    slider->setPosition(scene::Point{387, y});
    slider->setTag(kFirstSliderTag + i);
    slider->addTarget(this, &PointBezierPathPanel::pointChanged,
                      scene::Control::kEventTouchUpInside | scene::Control::kEventTouchUpOutside |
                          scene::Control::kEventValueChanged);
    addChild(slider, 1);
  }
}

// ---- conversions -------------------------------------------------------------------------------

namespace {
struct ViewScale {
  float vx, vy, vw, vh, cx, cy, W, Hv;
};

// Without a draw view the view rectangle is taken as 0, 0, 2048 × 2048. The centre is truncated to
// whole pixels.
ViewScale viewScale(tools::DrawViewServices* view) {
  const tools::IntRect r = view ? view->getCanvasViewRect() : tools::IntRect{0, 0, 2048, 2048};
  const scene::Size visible = scene::Director::shared().visibleSize();
  ViewScale v{float(r.x), float(r.y), float(r.width), float(r.height), 0, 0, visible.width, visible.height};
  v.cx = float(static_cast<int>(v.vw / 2 + v.vx));
  v.cy = float(static_cast<int>(v.vh / 2 + v.vy));
  return v;
}
}  // namespace

// Window y grows upward and canvas y downward; both directions keep the document view's.
scene::Point PointBezierPathPanel::canvasToWindow(scene::Point p) const {
  const ViewScale v = viewScale(m_drawView);
  // An empty view rectangle has no scale, so the window origin is returned.
  if (v.vw == 0 || v.vh == 0) return {};
  // With the view rectangle 0, 0, 2048 × 2048 and a 1024 × 768 window, canvas (1124, 1124) maps to
  // (612, 284): 100 right of the window centre and 100 above it.
  return {float(static_cast<int>((p.x - v.cx) * kWindowSpan / v.vw + v.W / 2)),
          float(static_cast<int>(v.Hv / 2 - (p.y - v.cy) * kWindowSpan / v.vh))};
}

float PointBezierPathPanel::windowToCanvasX(float value) const {
  const ViewScale v = viewScale(m_drawView);
  // Inverse of canvasToWindow's x up to truncation: 612 gives back 1124 in that example.
  return float(static_cast<int>(v.cx + (value - v.W / 2) * v.vw / kWindowSpan));
}

float PointBezierPathPanel::windowToCanvasY(float value) const {
  const ViewScale v = viewScale(m_drawView);
  // y is mirrored about the window's middle: 284 gives back 1124 in the same example.
  return float(static_cast<int>(v.cy + (v.Hv / 2 - value) * v.vh / kWindowSpan));
}

scene::Dictionary* PointBezierPathPanel::windowPoints(const scene::Point (&canvas)[4]) const {
  scene::Dictionary* points = scene::Dictionary::create();
  for (int i = 0; i < 4; ++i) {
    const scene::Point w = canvasToWindow(canvas[i]);
    points->set(kKeys[2 * i], scene::Float::create(w.x));
    points->set(kKeys[2 * i + 1], scene::Float::create(w.y));
  }
  return points;
}

// ---- actions -----------------------------------------------------------------------------------

void PointBezierPathPanel::selectPreset(scene::Ref* sender) {
  // Without a draw view nothing is written and the sliders stay put.
  if (!m_drawView) return;
  const auto* pressed = dynamic_cast<scene::Node*>(sender);
  // A sender that is not a node, or a tag outside 1 to 14, uses the last row, which is also the
  // row tag 15 selects.
  const int tag = pressed ? pressed->tag() : kPresetCount;
  const Preset& p = kPresets[(tag >= 1 && tag < kPresetCount) ? tag - 1 : kPresetCount - 1];
  TEXT_DRAWING_FORMAT f = m_drawView->getTextDrawingFormat(-1);
  // p[0] keeps its place, truncated to whole pixels, and the other three points are rebuilt as
  // offsets from it. With p[0] at (100.7, 40) and tag 1, p[3] becomes (900, 40).
  const float x0 = float(static_cast<int>(f.BPx0)), y0 = float(static_cast<int>(f.BPy0));
  f.BPx0 = x0;
  f.BPy0 = y0;
  f.BPx1 = x0 + p.a;
  f.BPy1 = y0 + p.b;
  f.BPx2 = x0 + p.c;
  f.BPy2 = y0 + p.d;
  f.BPx3 = x0 + p.e;
  f.BPy3 = y0 + p.f;
  // A preset is the user's choice: written whatever the flag.
  m_drawView->setTextDrawingFormat(f, true);
  const scene::Point canvas[4] = {{f.BPx0, f.BPy0}, {f.BPx1, f.BPy1}, {f.BPx2, f.BPy2}, {f.BPx3, f.BPy3}};
  // Sent through setPoints so the sliders show the new points; this also pauses writing for 0.5 s.
  setPoints(windowPoints(canvas));
}

void PointBezierPathPanel::pointChanged(scene::Ref* sender, unsigned event) {
  auto* slider = dynamic_cast<scene::ControlSlider*>(sender);
  if (!slider) return;
  // Slider tags 101 to 108 give index 0 to 7; any other tag is ignored.
  const int index = slider->tag() - kFirstSliderTag;
  if (index < 0 || index >= 8) return;
  const float value = slider->value();
  // The label follows the slider even while writing is paused.
  if (auto* label = dynamic_cast<scene::Label*>(childByTag(kFirstLabelTag + index))) {
    char text[48];
    std::snprintf(text, sizeof text, kLabelFormats[index], double(value));
    label->setString(text);
  }
  if (!m_apply || !m_drawView) return;
  bool commit = false;
  // A release inside or outside passes true; a value change passes false; any other event writes
  // nothing.
  if (event == scene::Control::kEventTouchUpInside || event == scene::Control::kEventTouchUpOutside) {
    commit = true;
  } else if (event != scene::Control::kEventValueChanged) {
    return;
  }
  TEXT_DRAWING_FORMAT f = m_drawView->getTextDrawingFormat(-1);
  *coordinate(f, index) = index % 2 == 0 ? windowToCanvasX(value) : windowToCanvasY(value);
  m_drawView->setTextDrawingFormat(f, commit);
}

void PointBezierPathPanel::setPoints(scene::Ref* object) {
  auto* points = dynamic_cast<scene::Dictionary*>(object);
  if (!points) return;
  // While this is false, slider events relabel but do not write the format.
  m_apply = false;
  for (int i = 0; i < 8; ++i) {
    const auto* value = points->get<scene::Float>(kKeys[i]);
    // A missing key leaves its slider where it is.
    if (!value) continue;
    if (auto* slider = dynamic_cast<scene::ControlSlider*>(childByTag(kFirstSliderTag + i))) slider->setValue(value->value());
  }
  // The flag returns 0.5 s after the latest push, not after the first.
  stopActionByTag(kApplyActionTag);
  scene::Action* wait = scene::Sequence::create(
      {scene::DelayTime::create(kApplyDelay), scene::CallFunc::create(this, &PointBezierPathPanel::enableApply)});
  wait->setTag(kApplyActionTag);
  runAction(wait);
}

void PointBezierPathPanel::enableApply() { m_apply = true; }
