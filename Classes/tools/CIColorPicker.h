#pragma once
// A hue and saturation wheel with an upright value slider beside it. A touch on the wheel picks
// hue by angle and saturation by distance from the centre, the slider the value; each change
// goes to the delegate as red, green and blue. create() hands the caller the one reference.
// Touch priority -5, the slider -10.

#include "CIColorPickerDelegate.h"
#include "CIControlSlider.h"
#include "Layer.h"
#include "Sprite.h"

namespace tools {

class CIColorPicker : public scene::Layer {
 public:
  static constexpr int kTouchPriority = -5;

  // Owned by the caller: not autoreleased.
  static CIColorPicker* create();
  bool init() override;

  void setDelegate(CIColorPickerDelegate* delegate) { m_delegate = delegate; }
  CIColorPickerDelegate* getDelegate() const { return m_delegate; }
  // Components 0 to 255.
  void setColorRGB(float red, float green, float blue);
  void getColorRGB(float* red, float* green, float* blue) const;
  void setWheelBrightness(float level);
  void valueSliderChanged(scene::Ref* sender);

  void setContentSize(scene::Size size) override;
  bool touchBegan(scene::Touch* touch) override;
  void touchMoved(scene::Touch* touch) override;

  double hue() const { return m_hue; }
  double saturation() const { return m_saturation; }
  double value() const { return m_value; }
  CIControlSlider* valueSlider() const { return m_slider; }
  scene::Sprite* wheel() const { return m_wheel; }
  scene::Sprite* marker() const { return m_marker; }

 protected:
  CIColorPicker() = default;

 private:
  // Moves the marker and picks the colour when p lies on the wheel.
  bool touchWheel(scene::Point p);
  void tintSlider();
  void report();
  scene::Point wheelCentre() const;
  float wheelRadius() const;

  CIColorPickerDelegate* m_delegate = nullptr;
  double m_hue = 0, m_saturation = 0, m_value = 0;
  CIControlSlider* m_slider = nullptr;
  scene::Sprite* m_wheel = nullptr;
  scene::Sprite* m_marker = nullptr;
  scene::Sprite* m_sliderBackdrop = nullptr;
};

}  // namespace tools
