#pragma once
// One page of a tab view. Its touch handling is off until its user turns it on; then it claims
// the touches that begin on it.

#include "Layer.h"

namespace tools {

class CITabLayer : public scene::Layer {
 public:
  // Plain construction: no window sizing.
  static CITabLayer* create() { return scene::autoreleased(new CITabLayer); }
  ~CITabLayer() override;

  void setContentSize(scene::Size size) override { scene::Layer::setContentSize(size); }
  bool touchBegan(scene::Touch* touch) override;

 protected:
  CITabLayer() = default;
};

}  // namespace tools
