#pragma once
// One colour swatch with a frame that shows whether it is the active one. A touch on it posts
// "notificationColorItemActive" with the item; only an active item takes a colour. Touch
// priority -10.

#include "Layer.h"
#include "LayerColor.h"
#include "Sprite.h"

namespace tools {

class CIColorItem : public scene::Layer {
 public:
  static constexpr int kTouchPriority = -10;

  static CIColorItem* create();
  bool init() override;
  ~CIColorItem() override;

  void setActive(bool active);
  bool isActive() const { return m_active; }
  void setItemColor(int red, int green, int blue);
  void getItemColor(int* red, int* green, int* blue) const;

  void setContentSize(scene::Size size) override;
  bool touchBegan(scene::Touch* touch) override;

  scene::LayerColor* frame() const { return m_frame; }
  scene::Sprite* swatch() const { return m_swatch; }

 protected:
  CIColorItem();

 private:
  scene::LayerColor* m_frame = nullptr;
  scene::Sprite* m_swatch = nullptr;
  bool m_active = false;
  int m_red = 255, m_green = 255, m_blue = 255;
};

}  // namespace tools
