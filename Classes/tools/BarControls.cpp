/*
 * Makes the property bars' common pieces from interface pictures, each sized from its texture's
 * pixel counts.
 */
#include "BarControls.h"

#include "InterfaceImages.h"

namespace tools {

scene::Size pictureSize(const std::string& name) {
  const scene::Texture2D* texture = interfaceTexture(name);
  // Pixel counts taken straight from the texture, with no scale applied.
  return {float(texture->pixelsWide()), float(texture->pixelsHigh())};
}

scene::ControlButton* barButton(const std::string& image) {
  scene::ControlButton* button = scene::ControlButton::create(interfaceScale9(image));
  button->setPreferredSize(pictureSize(image));
  button->setTouchPriority(-10);
  return button;
}

scene::Label* barLabel(const std::string& text, const std::string& font, float size) {
  scene::Label* label = scene::Label::create(text, font, size);
  if (label) label->setColor({0, 0, 0});
  return label;
}

scene::Sprite* wideSliderTrack() {
  scene::Sprite* track = interfaceSprite("property_sliderTrack.png");
  const scene::Size size = pictureSize("property_sliderTrack.png");
  // Only the width grows, to 1.5 times; the height stays the picture's own.
  track->setContentSize({size.width * 1.5f, size.height});
  return track;
}

}  // namespace tools
