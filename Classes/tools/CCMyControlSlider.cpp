/*
 * Makes the tool sliders from interface images and adds a release event after the base slider's
 * own touch handling.
 */
#include "CCMyControlSlider.h"

#include "InterfaceImages.h"

namespace tools {

CCMyControlSlider* CCMyControlSlider::create(scene::Sprite* background, scene::Sprite* progress,
                                             scene::Sprite* thumb) {
  auto* slider = new CCMyControlSlider;
  if (!slider->initWithSprites(background, progress, thumb)) {
    // When init fails, the new object is released and the caller gets null.
    slider->release();
    return nullptr;
  }
  return scene::autoreleased(slider);
}

CCMyControlSlider* CCMyControlSlider::create(const char* backgroundFile, const char* progressFile,
                                             const char* thumbFile) {
  return create(interfaceSprite(backgroundFile), interfaceSprite(progressFile), interfaceSprite(thumbFile));
}

void CCMyControlSlider::touchEnded(scene::Touch* touch) {
  // The base runs first, so the final value change goes out before the release event.
  scene::ControlSlider::touchEnded(touch);
  sendActionsForControlEvents(isTouchInside(touch) ? kEventTouchUpInside : kEventTouchUpOutside);
}

}  // namespace tools
