#pragma once
// A panel's title bar: background, title, close and done buttons, and the drag that moves its
// panel inside the window, below a 50-point strip along the window's top. Touch priority -2;
// its buttons -10. Bar type 0 is the standard bar, 1 the compact one; any other type has no
// background and no title. The owner panel is not retained.

#include <string>

#include "ControlButton.h"
#include "Label.h"
#include "Layer.h"
#include "Scale9Sprite.h"

namespace tools {

class CIPanel;

class CIPanelBar : public scene::Layer {
 public:
  static constexpr int kTouchPriority = -2;
  static constexpr int kButtonTouchPriority = -10;

  static CIPanelBar* create();
  // No window sizing: the owner panel sizes its bar.
  bool init() override;
  ~CIPanelBar() override;

  void setPanel(CIPanel* panel) { m_panel = panel; }
  CIPanel* panel() const { return m_panel; }
  void setBarType(int type) { m_barType = type; }
  int barType() const { return m_barType; }
  void setTitle(const char* text);
  void setHighlighted(bool highlighted);
  void removeDoneButton();

  void closeClicked(scene::Ref* sender);
  void doneClicked(scene::Ref* sender);
  void action1Clicked(scene::Ref* sender);
  void action2Clicked(scene::Ref* sender);

  void setContentSize(scene::Size size) override;
  bool touchBegan(scene::Touch* touch) override;
  void touchMoved(scene::Touch* touch) override;
  void touchEnded(scene::Touch* touch) override;
  void touchCancelled(scene::Touch* touch) override;

  scene::ControlButton* closeButton() const { return m_closeButton; }
  scene::ControlButton* doneButton() const { return m_doneButton; }
  scene::Label* titleLabel() const { return m_title; }
  scene::Scale9Sprite* background() const { return m_background; }
  bool isIdle() const { return m_idle; }

 protected:
  CIPanelBar() = default;

 private:
  bool m_idle = true;
  scene::Point m_lastTouch, m_previousTouch;
  scene::ControlButton* m_closeButton = nullptr;
  scene::ControlButton* m_doneButton = nullptr;
  bool m_doneRemoved = false;
  CIPanel* m_panel = nullptr;
  scene::Label* m_title = nullptr;
  scene::Scale9Sprite* m_background = nullptr;
  int m_barType = 0;
};

}  // namespace tools
