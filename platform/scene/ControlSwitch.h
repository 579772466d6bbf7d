#pragma once
// An on/off switch: a strip of the on picture, the thumb and the off picture slides behind the
// mask picture, and only what lies under the mask's alpha shows. The control is the mask's
// size, anchor (0.5, 0.5). On puts the thumb at the right end, off at the left.
//
// Touches: a tap toggles; a drag moves the strip with the touch and, on release, the thumb's
// side of the middle decides. Disabled or hidden, it declines touches. setOn always sends value
// changed (256), whether the state changed or not. The thumb greys while pressed.
//
// Drawing goes through one program of the cache ("ShaderPositionTextureMask"), built on first
// use: the picture on unit 0, the mask on unit 1.

#include "Control.h"
#include "RefPtr.h"
#include "Sprite.h"

namespace scene {

class ControlSwitch : public Control {
 public:
  static constexpr const char* kMaskProgramKey = "ShaderPositionTextureMask";

  // Null when a picture is missing.
  static ControlSwitch* create(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb);
  static ControlSwitch* create(const std::string& maskFile, const std::string& onFile,
                               const std::string& offFile, const std::string& thumbFile);
  bool initWithSprites(Sprite* mask, Sprite* on, Sprite* off, Sprite* thumb);

  void setOn(bool on);
  bool isOn() const { return m_on; }
  // Disabled, the switch draws at half opacity.
  void setEnabled(bool enabled) override;

  // The strip's offset: 0 when on, offPosition() when off.
  float sliderPosition() const { return m_slider; }
  float offPosition() const;
  // The thumb's centre in the control's space.
  float thumbCentreX() const;

  bool touchBegan(Touch* touch) override;
  void touchMoved(Touch* touch) override;
  void touchEnded(Touch* touch) override;
  void touchCancelled(Touch* touch) override;

  void draw() override;

 protected:
  ControlSwitch() = default;

 private:
  void drawMasked(Sprite& picture, Rect area);

  RefPtr<Sprite> m_mask, m_onSprite, m_offSprite, m_thumb;
  bool m_on = false;
  bool m_moved = false;
  float m_slider = 0;
  float m_touchOffset = 0;
};

}  // namespace scene
