#pragma once
// The pieces the property bars are built from: a picture's own size, buttons and labels as the
// bars make them, and the slider track half as wide again. Main thread only.

#include <string>

#include "ControlButton.h"
#include "Geometry.h"
#include "Label.h"
#include "Sprite.h"

namespace tools {

// In pixels; a missing picture's placeholder is 1 x 1.
scene::Size pictureSize(const std::string& name);
// A button on the whole picture at the picture's size, touch priority -10.
scene::ControlButton* barButton(const std::string& image);
// Black text; null when no font is found for the name.
scene::Label* barLabel(const std::string& text, const std::string& font, float size);
// "property_sliderTrack.png" drawn 1.5 times its width.
scene::Sprite* wideSliderTrack();
// Whole points, as the bars place their controls.
inline scene::Point wholePoint(float x, float y) { return {float(int(x)), float(int(y))}; }

}  // namespace tools
