#pragma once
// An upright slider: the thumb moves along the y axis over the background's height. The value
// comes from the touch's y in the slider's space (clamped to the background) and is limited to
// the allowed range; setValue clamps to [minimum, maximum] and always sends value changed. The
// hit box is the bounding box grown by the thumb's height, half below and half above. A touch
// sends value changed at its start, every move and its end, and no touch-up event.

#include <string>

#include "Control.h"
#include "RefPtr.h"
#include "Sprite.h"

namespace tools {

class CIControlSlider : public scene::Control {
 public:
  static CIControlSlider* create(const char* backgroundFile, const char* progressFile, const char* thumbFile);
  static CIControlSlider* create(scene::Sprite* background, scene::Sprite* progress, scene::Sprite* thumb);
  virtual bool initWithSprites(scene::Sprite* background, scene::Sprite* progress, scene::Sprite* thumb);

  virtual float getValue() const { return m_value; }
  virtual void setValue(float value);
  virtual float getMinimumValue() const { return m_minimum; }
  virtual void setMinimumValue(float value);
  virtual float getMaximumValue() const { return m_maximum; }
  virtual void setMaximumValue(float value);
  virtual float getMinimumAllowedValue() const { return m_minimumAllowed; }
  virtual void setMinimumAllowedValue(float value) { m_minimumAllowed = value; }
  virtual float getMaximumAllowedValue() const { return m_maximumAllowed; }
  virtual void setMaximumAllowedValue(float value) { m_maximumAllowed = value; }
  virtual scene::Sprite* getThumbSprite() const { return m_thumb.get(); }
  virtual void setThumbSprite(scene::Sprite* sprite) { m_thumb = scene::RefPtr<scene::Sprite>(sprite); }
  virtual scene::Sprite* getProgressSprite() const { return m_progress.get(); }
  virtual void setProgressSprite(scene::Sprite* sprite) { m_progress = scene::RefPtr<scene::Sprite>(sprite); }
  virtual scene::Sprite* getBackgroundSprite() const { return m_background.get(); }
  virtual void setBackgroundSprite(scene::Sprite* sprite) { m_background = scene::RefPtr<scene::Sprite>(sprite); }

  // The thumb's opacity follows: 255 enabled, 128 disabled.
  void setEnabled(bool enabled) override;
  bool isTouchInside(const scene::Touch* touch) const override;
  bool touchBegan(scene::Touch* touch) override;
  void touchMoved(scene::Touch* touch) override;
  void touchEnded(scene::Touch* touch) override;

 protected:
  CIControlSlider() = default;
  void needsLayout() override;
  scene::Point locationFromTouch(const scene::Touch* touch) const;
  float valueForLocation(float y) const;

 private:
  float m_value = 0, m_minimum = 0, m_maximum = 1, m_minimumAllowed = 0, m_maximumAllowed = 1;
  scene::RefPtr<scene::Sprite> m_thumb, m_progress, m_background;
};

}  // namespace tools
