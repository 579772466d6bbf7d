#pragma once
// A row of tab buttons over a stack of pages, one page per tab, of which only the chosen one is
// in the scene. The buttons share a 30-point strip along the top; the pages fill the rest. A
// subclass hears of a change through onTabChanged. The view holds every page, shown or not.

#include <vector>

#include "CITabLayer.h"
#include "ControlButton.h"
#include "Layer.h"
#include "RefPtr.h"
#include "Sprite.h"

namespace tools {

class CITabView : public scene::Layer {
 public:
  static constexpr int kButtonTouchPriority = -10;

  explicit CITabView(int count);
  ~CITabView() override;
  static CITabView* create(int count) { return scene::autoreleased(new CITabView(count)); }

  void setContentSize(scene::Size size) override;
  CITabLayer* getTabLayer(int index) const;
  void setTabButtonImage(int index, const char* file);
  void tabPressed(scene::Ref* sender);
  virtual void onTabChanged(CITabView* tabView, int previousIndex, int newIndex);

  int tabCount() const { return m_count; }
  int currentIndex() const { return m_current; }
  const std::vector<scene::ControlButton*>& buttons() const { return m_buttons; }

 private:
  int m_count;
  int m_current = -1;
  std::vector<scene::ControlButton*> m_buttons;
  std::vector<scene::RefPtr<CITabLayer>> m_pages;
  scene::Sprite* m_background = nullptr;
};

}  // namespace tools
