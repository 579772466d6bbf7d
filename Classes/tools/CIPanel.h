#pragma once
// A floating panel: shadowed background, content area, title bar (dragging the panel), close and
// optional done buttons, tool tips and a mouse tracking area announced while it is shown. The
// owner gives it a tag unique among the parent's children, a delegate and a parent node, and
// sizes it (a panel never sizes itself to the window). Touch priority 0: the panel claims every
// touch that begins on it. Concrete panels set their tracking-area name and build their
// controls below the title bar.

#include <memory>
#include <string>

#include "CIPanelBar.h"
#include "CIPanelDelegate.h"
#include "CIToolTip.h"
#include "Layer.h"
#include "RefPtr.h"
#include "Scale9Sprite.h"

namespace tools {

class CIPanel : public scene::Layer {
 public:
  static constexpr int kTouchPriority = 0;

  static CIPanel* create();
  bool init() override;
  ~CIPanel() override;

  void setDelegate(CIPanelDelegate* delegate) { m_delegate = delegate; }
  CIPanelDelegate* getDelegate() const { return m_delegate; }
  void setName(const char* name) { m_name = name ? name : ""; }
  const std::string& name() const { return m_name; }
  void setTitle(const char* text);
  void setBarType(int type);
  int barType() const { return m_barType; }
  // 23 for type 0, 20 for type 1, else 0.
  float getBarHeight() const;
  void setBarHighlighted(bool highlighted);
  void setContentColor(int red, int green, int blue);
  void removeDoneButton();

  void close();
  void done();
  void action1();
  void action2();
  void addMouseTrackingArea();
  void removeMouseTrackingArea();

  // Without a node: one log line and no change.
  virtual void setParentNode(scene::Node* node);
  virtual void show(bool visible);
  virtual void setToolTip(scene::Node* target, const std::string& text);

  using scene::Node::setPosition;
  // Carries the tracking area and the tool tips along.
  void setPosition(scene::Point position) override;
  void setContentSize(scene::Size size) override;
  bool touchBegan(scene::Touch* touch) override;

  scene::Node* parentNode() const { return m_parentNode; }
  CIPanelBar* bar() const { return m_bar.get(); }
  CIToolTip& toolTips() { return *m_toolTips; }
  scene::Scale9Sprite* contentSprite() const { return m_contentSprite; }
  scene::Scale9Sprite* backgroundSprite() const { return m_backgroundSprite; }

 protected:
  CIPanel();
  void registerWithTouchDispatcher() override;

  scene::Node* m_parentNode = nullptr;
  scene::RefPtr<CIPanelBar> m_bar;
  CIPanelDelegate* m_delegate = nullptr;
  int m_barType = 0;
  scene::Scale9Sprite* m_contentSprite = nullptr;
  std::string m_name;
  std::unique_ptr<CIToolTip> m_toolTips;

 private:
  bool isInParent() const;

  scene::Scale9Sprite* m_backgroundSprite = nullptr;
  int m_builtType = -1;
};

}  // namespace tools
