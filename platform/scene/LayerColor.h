#pragma once
// A layer filled with one colour and opacity. Unlike Layer::init, create() takes the size it is
// given, so an owner can make a frame of any size.

#include "Layer.h"
#include "Tinted.h"

namespace scene {

class LayerColor : public Layer, public Tinted {
 public:
  static LayerColor* create(Color4B colour, Size size);
  // Window-sized.
  static LayerColor* create(Color4B colour);

  void draw() override;

 protected:
  LayerColor() = default;
};

}  // namespace scene
