#pragma once
// A push button: a nine-slice background per state. It claims a touch inside its bounding box
// (in its parent's space, edges included) while enabled and visible with all its ancestors.
// Shown background: disabled when disabled, else highlighted while highlighted, else selected
// when selected, each falling back to the normal one. Size: the preferred size, else the normal
// background's. Anchor (0.5, 0.5).
//
// Events: touch down on began; a move sends one of drag enter (coming back in), drag exit
// (leaving), drag inside or drag outside, but only clears the highlight while selected; touch up
// inside or outside on ended; touch cancel on cancel. Touch-down on an unselected button zooms it
// to 1.1 in 0.05 s and the end of the highlight zooms it back: a selected button never zooms.

#include <map>

#include "Control.h"
#include "RefPtr.h"
#include "Scale9Sprite.h"

namespace scene {

class ControlButton : public Control {
 public:
  static constexpr int kZoomActionTag = 0x200A;

  static ControlButton* create(Scale9Sprite* normalBackground = nullptr);
  bool init() override;

  void setBackgroundSpriteForState(Scale9Sprite* sprite, State state);
  Scale9Sprite* backgroundSpriteForState(State state) const;
  // The background shown now; callers tint it.
  Scale9Sprite* backgroundSprite() const { return m_shown; }
  // Zero size: follow the normal background's size.
  void setPreferredSize(Size size);
  Size preferredSize() const { return m_preferred; }
  void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }

  void setHighlighted(bool highlighted) override;
  // Reaches every background, shown or not.
  void setOpacity(std::uint8_t opacity) override;
  void setColor(Color3B colour) override;

  bool touchBegan(Touch* touch) override;
  void touchMoved(Touch* touch) override;
  void touchEnded(Touch* touch) override;
  void touchCancelled(Touch* touch) override;

 protected:
  ControlButton();
  void needsLayout() override;

 private:
  std::map<unsigned, RefPtr<Scale9Sprite>> m_backgrounds;
  Scale9Sprite* m_shown = nullptr;
  Size m_preferred;
  bool m_pushed = false;
  bool m_zoomOnTouchDown = true;
};

}  // namespace scene
