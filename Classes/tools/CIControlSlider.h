#pragma once
// An upright slider: the scene slider's value rules and touch handling along the y axis. The thumb
// moves over the background's height and the value comes from the touch's y in the slider's space
// (clamped to the background), limited to the allowed range; setValue clamps to [minimum,
// maximum] and always sends value changed. The hit box is the bounding box grown by the thumb's
// height, half below and half above. A touch sends value changed at its start, every move and its
// end, and no touch-up event. The progress picture stands uncropped under the thumb.

#include <string>

#include "ControlSlider.h"
#include "RefPtr.h"
#include "Sprite.h"

namespace tools {

class CIControlSlider : public scene::ControlSlider {
 public:
  static CIControlSlider* create(const char* backgroundFile, const char* progressFile, const char* thumbFile);
  static CIControlSlider* create(scene::Sprite* background, scene::Sprite* progress, scene::Sprite* thumb);
  bool initWithSprites(scene::Sprite* background, scene::Sprite* progress, scene::Sprite* thumb) override;

  virtual float getValue() const { return m_value; }
  virtual float getMinimumValue() const { return m_minimum; }
  virtual float getMaximumValue() const { return m_maximum; }
  virtual float getMinimumAllowedValue() const { return m_minimumAllowed; }
  virtual float getMaximumAllowedValue() const { return m_maximumAllowed; }
  virtual scene::Sprite* getThumbSprite() const { return m_thumb.get(); }
  virtual void setThumbSprite(scene::Sprite* sprite) { m_thumb = scene::RefPtr<scene::Sprite>(sprite); }
  virtual scene::Sprite* getProgressSprite() const { return m_progress.get(); }
  virtual void setProgressSprite(scene::Sprite* sprite) { m_progress = scene::RefPtr<scene::Sprite>(sprite); }
  virtual scene::Sprite* getBackgroundSprite() const { return m_background.get(); }
  virtual void setBackgroundSprite(scene::Sprite* sprite) { m_background = scene::RefPtr<scene::Sprite>(sprite); }

  bool isTouchInside(const scene::Touch* touch) const override;

 protected:
  CIControlSlider() = default;
  void needsLayout() override;
  // The touch in node space, y clamped to the background.
  scene::Point locationFromTouch(const scene::Touch* touch) const override;
  float valueForLocation(scene::Point location) const override;
};

}  // namespace tools
