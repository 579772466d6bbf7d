#pragma once
// The property bar of the canvas zoom tool: zoom-out and zoom-in buttons that step through fixed
// percentages, a slider from 20 % to 400 % and the percentage. Every change is posted as
// "notificationZoomValue" with the percentage; the document view turns it into its view. The
// main view shows the bar, resets it on "notificationSetZoomBar" and drives the slider with the
// wheel. Main thread only.

#include <array>

#include "CIBar.h"
#include "ControlButton.h"
#include "ControlSlider.h"
#include "Label.h"

namespace tools {

class ZoomBar : public CIBar {
 public:
  static constexpr std::array<int, 8> kZoomSteps = {20, 50, 80, 100, 150, 200, 300, 400};

  static ZoomBar* create();
  ~ZoomBar() override;

  // The controls are made on the first layout and placed on every one.
  void setContentSize(scene::Size size) override;

  // Observer of "notificationSetZoomBar": 100 %, which the slider posts.
  void resetZoom(scene::Ref* = nullptr);
  void zoomOut(scene::Ref* = nullptr);
  void zoomIn(scene::Ref* = nullptr);
  void onSliderChanged(scene::Ref* sender, unsigned event);
  // 1.0 is 100 %; setting it runs the slider's action. Without a slider: 1.0, and no change.
  void setSliderValue(float value);
  float getSliderValue() const;
  // The step above (400 when none is) or below (20 when none is) the percentage.
  static int nextZoomStep(int percent, bool up);

  int zoom() const { return m_nZoom; }
  scene::ControlButton* zoomInButton() const { return m_pZoomInButton; }
  scene::ControlButton* zoomOutButton() const { return m_pZoomOutButton; }
  scene::Label* zoomLabel() const { return m_pZoomLabel; }
  scene::ControlSlider* zoomSlider() const { return m_pZoomSlider; }

 protected:
  ZoomBar() = default;

 private:
  void stepTo(int percent);
  void showZoom();

  scene::ControlButton* m_pZoomInButton = nullptr;
  scene::ControlButton* m_pZoomOutButton = nullptr;
  scene::Label* m_pZoomLabel = nullptr;
  int m_nZoom = 100;
  scene::ControlSlider* m_pZoomSlider = nullptr;
  scene::Sprite* m_pIcon = nullptr;
  scene::Sprite* m_pSeparator = nullptr;
};

}  // namespace tools
