#pragma once
// The drag handle at a row's right end: an icon, normal or selected.

#include "Node.h"
#include "Sprite.h"
#include "Touch.h"

namespace tools {

class DragArea : public scene::Node {
 public:
  static DragArea* create() { return scene::autoreleased(new DragArea); }

  void setContentSize(scene::Size size) override;
  void setSelected(bool selected);
  bool isTouchInside(const scene::Touch* touch) const;
  scene::Sprite* icon() const { return m_icon; }

 protected:
  DragArea() = default;

 private:
  void showIcon(const char* image);

  scene::Sprite* m_icon = nullptr;
  bool m_selected = false;
};

}  // namespace tools
