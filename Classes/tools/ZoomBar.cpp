/*
 * Holds the zoom percentage m_nZoom and keeps the slider (percentage / 100), the label and the
 * scene bus in step with it. The buttons move it between kZoomSteps through stepTo, and the
 * slider's action takes it from the slider's value. Each path posts it as "notificationZoomValue".
 * The controls are built on the first layout only and placed again on every size change.
 */
#include "ZoomBar.h"

#include <cstdio>

#include "BarControls.h"
#include "InterfaceImages.h"
#include "Integer.h"
#include "NotificationCenter.h"

namespace tools {

ZoomBar* ZoomBar::create() {
  auto* bar = new ZoomBar;
  if (!bar->init()) {
    bar->release();
    return nullptr;
  }
  return scene::autoreleased(bar);
}

ZoomBar::~ZoomBar() { removeAllChildren(true); }

int ZoomBar::nextZoomStep(int percent, bool up) {
  // Going up returns the first step above the percentage; going down returns the last step below
  // it. Values between steps snap: 120 gives 150 up and 100 down. 20 going down stays 20, and 10
  // going up gives 20.
  if (up) {
    for (int step : kZoomSteps)
      if (step > percent) return step;
    return kZoomSteps.back();
  }
  for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
    if (*it < percent) return *it;
  return kZoomSteps.front();
}

void ZoomBar::setContentSize(scene::Size size) {
  CIBar::setContentSize(size);
  const float h = size.height, S = getSeparatorX(), y = h * 0.5f + 1;
  const scene::Size out = pictureSize("property_zoomout.png");
  const scene::Size in = pictureSize("property_zoomin.png");
  const float wo = out.width, ho = out.height;
  // The zoom-in picture's width, scaled to the zoom-out picture's height: a 30 × 20 picture beside
  // a zoom-out 24 high gives 36. A picture of zero height gives 0.
  const float wi = in.height > 0 ? ho / in.height * in.width : 0;
  if (!m_pIcon) {
    m_pIcon = interfaceSprite("tool_canvaszoom.png");
    addChild(m_pIcon);
    m_pZoomOutButton = barButton("property_zoomout.png");
    m_pZoomOutButton->addTarget(this, &ZoomBar::zoomOut, scene::Control::kEventTouchUpInside);
    addChild(m_pZoomOutButton);
    m_pZoomInButton = barButton("property_zoomin.png");
    // As high as the zoom-out button.
    m_pZoomInButton->setPreferredSize({wi, ho});
    m_pZoomInButton->addTarget(this, &ZoomBar::zoomIn, scene::Control::kEventTouchUpInside);
    addChild(m_pZoomInButton);
    m_pSeparator = interfaceSprite("property_separator.png");
    addChild(m_pSeparator);
    m_pZoomSlider = scene::ControlSlider::create(interfaceSprite("property_sliderTrack.png"),
                                                 interfaceSprite("property_sliderTrack.png"),
                                                 interfaceSprite("property_sliderThumb.png"));
    m_pZoomSlider->setMinimumValue(0.2f);
    m_pZoomSlider->setMaximumValue(4.0f);
    // Set before addTarget, so building posts nothing; 100 % is 1.0.
    m_pZoomSlider->setValue(float(m_nZoom) / 100);
    m_pZoomSlider->setTouchPriority(-10);
    m_pZoomSlider->addTarget(this, &ZoomBar::onSliderChanged, scene::Control::kEventValueChanged);
    addChild(m_pZoomSlider);
    m_pZoomLabel = barLabel("", "Arial", 14);
    if (m_pZoomLabel) {
      m_pZoomLabel->setAnchorPoint({0, 0.5f});
      addChild(m_pZoomLabel);
    }
    showZoom();
  }
  m_pIcon->setPosition(scene::Point{S * 0.5f, y});
  // Left to right past S come the buttons, the separator, the slider and the label. The slider
  // sits half its track width plus 10 past the separator; the label sits a further half track plus
  // 10 on, anchored at its left edge.
  m_pZoomOutButton->setPosition(scene::Point{S + wo + 10, y});
  m_pZoomInButton->setPosition(scene::Point{S + wo + 10 + wi, y});
  const float separatorX = S + wo + 10 + 2 * wi + 10;
  const scene::Size line = m_pSeparator->contentSize();
  // Stretched to 5 points short of the bar's height; a picture of zero height keeps scale 1.
  m_pSeparator->setScaleY(line.height > 0 ? (h - 5) / line.height : 1);
  m_pSeparator->setPosition(scene::Point{separatorX, y});
  const float t = pictureSize("property_sliderTrack.png").width;
  m_pZoomSlider->setPosition(scene::Point{separatorX + t / 2 + 10, y});
  if (m_pZoomLabel) m_pZoomLabel->setPosition(scene::Point{separatorX + t / 2 + 10 + t / 2 + 10, y});
}

void ZoomBar::showZoom() {
  if (!m_pZoomLabel) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", m_nZoom);
  m_pZoomLabel->setString(text);
}

void ZoomBar::resetZoom(scene::Ref*) {
  m_nZoom = 100;
  // Setting the slider runs its action, which also posts the zoom; showZoom runs again after it.
  setSliderValue(1.0f);
  showZoom();
}

// The slider's action posts the step first; the press posts it once more.
void ZoomBar::stepTo(int percent) {
  m_nZoom = percent;
  // Runs the slider's action, which rewrites m_nZoom from the slider's float, so the post below
  // carries that value.
  setSliderValue(float(m_nZoom) / 100);
  showZoom();
  scene::NotificationCenter::shared().post("notificationZoomValue", scene::Integer::create(m_nZoom));
}

void ZoomBar::zoomOut(scene::Ref*) {
  // At or below 20 % the press does nothing and posts nothing, and zoomIn does the same at or
  // above 400 %.
  if (m_nZoom <= kZoomSteps.front()) return;
  stepTo(nextZoomStep(m_nZoom, false));
}

void ZoomBar::zoomIn(scene::Ref*) {
  if (m_nZoom >= kZoomSteps.back()) return;
  stepTo(nextZoomStep(m_nZoom, true));
}

void ZoomBar::onSliderChanged(scene::Ref*, unsigned) {
  if (!m_pZoomSlider) return;
  // In float: 1.02f shows 102 where a double product would give 101.
  const float percent = m_pZoomSlider->value() * 100.0f;
  // The cast truncates: 1.234 gives 123.4 and then 123.
  m_nZoom = static_cast<int>(percent);
  showZoom();
  scene::NotificationCenter::shared().post("notificationZoomValue", scene::Integer::create(m_nZoom));
}

void ZoomBar::setSliderValue(float value) {
  if (m_pZoomSlider) m_pZoomSlider->setValue(value);
}

float ZoomBar::getSliderValue() const { return m_pZoomSlider ? m_pZoomSlider->value() : 1.0f; }

}  // namespace tools
