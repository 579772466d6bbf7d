#pragma once
// The widget set's pictures, by bare bundle name through the scene's resources. A picture that
// cannot be read gives a 1 x 1 transparent placeholder and one log line, so a missing file shows
// as a gap instead of bringing a panel down.

#include <string>

#include "Geometry.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "Texture2D.h"

namespace tools {

scene::Texture2D* interfaceTexture(const std::string& name);
scene::Sprite* interfaceSprite(const std::string& name);
// Cap insets over the whole picture: a plain stretch.
scene::Scale9Sprite* interfaceScale9(const std::string& name);
scene::Scale9Sprite* interfaceScale9(const std::string& name, scene::Rect capInsets);

// Scales a sprite so that it covers the size exactly.
void scaleToSize(scene::Node* node, scene::Size size);

}  // namespace tools
