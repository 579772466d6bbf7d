#pragma once
// The background panel: a scrolling grid of the bundle's background pictures (the first clears
// the background) and a bottom bar with "Import an image" and a zoom slider with its percentage.
// The names come from the bundle list "backgroundConfig.txt", one per white-space token.

#include <string>
#include <vector>

#include "CCMyControlSlider.h"
#include "CIPanel.h"
#include "CIScrollView.h"
#include "DrawViewServices.h"
#include "Label.h"
#include "ScrollViewDelegate.h"

namespace tools {

class BackgroundPanel : public CIPanel, public scene::ScrollViewDelegate {
 public:
  static constexpr int kScrollViewTag = 1000;

  static BackgroundPanel* create();
  ~BackgroundPanel() override;

  // The grid is built on the first layout; later layouts place the label and slider again.
  void setContentSize(scene::Size size) override;
  void setDrawView(DrawViewServices* view) { m_view = view; }
  const char* getBackgroundName() const { return m_chosen.c_str(); }
  const std::vector<std::string>& names() const { return m_names; }

  void onBackgroundBtn(scene::Ref* sender);
  void onImport(scene::Ref* sender);
  void onZoomSlider(scene::Ref* sender, unsigned event);
  // Below 0: the document's own background zoom.
  void setZoomValue(float value);
  void clearBackground();
  void scrollViewDidScroll(scene::ScrollView* view) override;
  void scrollViewDidZoom(scene::ScrollView*) override {}
  void scrollByWheel(float dx, float dy);

  // The tokens of a name list; a missing list is empty.
  static std::vector<std::string> readNames(const std::string& text);

  CIScrollView* scrollView() const;
  scene::ControlButton* thumbnail(int index) const;
  scene::Label* zoomLabel() const { return m_label; }
  CCMyControlSlider* zoomSlider() const { return m_slider; }
  int columns() const { return m_columns; }

 protected:
  BackgroundPanel();

 private:
  void build(float W, float H, float B);

  std::string m_chosen;
  std::vector<std::string> m_names;
  DrawViewServices* m_view = nullptr;
  scene::Label* m_label = nullptr;
  CCMyControlSlider* m_slider = nullptr;
  int m_columns = 1;
  bool m_built = false;
};

}  // namespace tools
