#pragma once
// The horizontal slider that also reports the release: after the last value change it sends
// touch up inside (32) when the release point is over the slider, touch up outside (64) if not.

#include "ControlSlider.h"

namespace tools {

class CCMyControlSlider : public scene::ControlSlider {
 public:
  static CCMyControlSlider* create(scene::Sprite* background, scene::Sprite* progress, scene::Sprite* thumb);
  static CCMyControlSlider* create(const char* backgroundFile, const char* progressFile, const char* thumbFile);

  void touchEnded(scene::Touch* touch) override;

 protected:
  CCMyControlSlider() = default;
};

}  // namespace tools
