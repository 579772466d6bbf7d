#pragma once
// The base of the property bars: the bar's background, the separator after the tool icon at
// x 60, and touches that begin on the bar stop there (touch priority -1). The owner sizes it.

#include "Layer.h"
#include "Sprite.h"

namespace tools {

class CIBar : public scene::Layer {
 public:
  static constexpr int kTouchPriority = -1;

  static CIBar* create();
  bool init() override;
  ~CIBar() override;

  void setContentSize(scene::Size size) override;
  bool touchBegan(scene::Touch* touch) override;
  float getSeparatorX() const { return 60.0f; }

  scene::Sprite* backgroundSprite() const { return m_background; }
  scene::Sprite* separatorSprite() const { return m_separator; }

 protected:
  CIBar();

 private:
  scene::Sprite* m_background = nullptr;
  scene::Sprite* m_separator = nullptr;
};

}  // namespace tools
