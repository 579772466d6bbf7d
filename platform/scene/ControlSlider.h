#pragma once
// A horizontal slider: a track (background), a progress picture showing [minimum, value] and a
// thumb. The value comes from the touch's x over the track's width (x clamped to the track) and
// is limited to the allowed range; setValue clamps to [minimum, maximum], lays out and always
// sends value changed. The hit box is the bounding box widened by the thumb's width, half on
// each side. The slider holds its three sprites, which are also its children.

#include "Control.h"
#include "RefPtr.h"
#include "Sprite.h"

namespace scene {

class ControlSlider : public Control {
 public:
  static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb);
  // Null when a picture cannot be read.
  static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                               const std::string& thumbFile);
  virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb);

  virtual void setValue(float value);
  float value() const { return m_value; }
  // Also the allowed minimum; a minimum at or above the maximum lifts the maximum to it + 1.
  virtual void setMinimumValue(float minimum);
  float minimumValue() const { return m_minimum; }
  // Also the allowed maximum; a maximum at or below the minimum drops the minimum to it - 1.
  virtual void setMaximumValue(float maximum);
  float maximumValue() const { return m_maximum; }
  void setMinimumAllowedValue(float v) { m_minimumAllowed = v; }
  float minimumAllowedValue() const { return m_minimumAllowed; }
  void setMaximumAllowedValue(float v) { m_maximumAllowed = v; }
  float maximumAllowedValue() const { return m_maximumAllowed; }

  Sprite* thumbSprite() const { return m_thumb.get(); }
  Sprite* progressSprite() const { return m_progress.get(); }
  Sprite* backgroundSprite() const { return m_background.get(); }

  // The thumb's opacity follows: 255 enabled, 128 disabled.
  void setEnabled(bool enabled) override;
  bool isTouchInside(const Touch* touch) const override;

  bool touchBegan(Touch* touch) override;
  void touchMoved(Touch* touch) override;
  void touchEnded(Touch* touch) override;

 protected:
  ControlSlider() = default;
  void needsLayout() override;
  // The touch in node space, x clamped to the track. A slider along another axis overrides this
  // and valueForLocation, and keeps the value rules and the touch handling.
  virtual Point locationFromTouch(const Touch* touch) const;
  virtual float valueForLocation(Point location) const;
  // The value a fraction of the track stands for, limited to the allowed range.
  float valueForFraction(float fraction) const;

  RefPtr<Sprite> m_background, m_progress, m_thumb;
  float m_value = 0, m_minimum = 0, m_maximum = 1, m_minimumAllowed = 0, m_maximumAllowed = 1;
};

}  // namespace scene
