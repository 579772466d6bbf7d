#pragma once
// The property bar of the image tool: the active layer's filter name, a button that opens the
// filter list, and one control per filter parameter: a slider for a number, a colour button for
// a colour. It rebuilds its controls only on "notificationSetImageFilterBar" (a dictionary from
// the document view); a slider change goes to the document view and is not posted back, so a
// slider is never rebuilt under the pointer. A colour button opens the shared colour panel,
// whose choices arrive as "notificationSetImageFilterBarColorBtn". Main thread only.
//
// Child tags: 101 list button, 102 filter name, 103 parameter area, 110 filter box. In the
// area, for parameter i: 200 + i its name, 300 + i its slider, 500 + i its colour button.

#include <memory>

#include "CCMyControlSlider.h"
#include "CIBar.h"
#include "ControlButton.h"
#include "DrawViewServices.h"
#include "Label.h"
#include "MyColorPanelMac.h"

namespace tools {

class ImageFiltersBar : public CIBar {
 public:
  enum Tag : int {
    kTagListButton = 101,
    kTagFilterName = 102,
    kTagParamArea = 103,
    kTagFilterBox = 110,
    kTagParamName = 200,
    kTagParamSlider = 300,
    kTagParamColor = 500,
  };

  static ImageFiltersBar* create();
  ~ImageFiltersBar() override;

  void setDrawView(DrawViewServices* view) { m_pDrawView = view; }
  // The controls are made on the first layout and placed on every one.
  void setContentSize(scene::Size size) override;

  // Posts "notificationOpenImageFiltersPanel".
  void openFilterList(scene::Ref* = nullptr);
  // Observer of "notificationSetImageFilterBar".
  void setImageFiltersBar(scene::Ref* dictionary);
  void paramChanged(scene::Ref* sender, unsigned event);
  // Closes the colour panel's connection of the previous button before opening its own.
  void showColorPanel(scene::Ref* sender);
  // Observer of "notificationSetImageFilterBarColorBtn".
  void paramColorChanged(scene::Ref* dictionary);
  void clearParamControls();

  // -1 for none.
  int filterIndex() const { return m_nFilter; }
  scene::Label* filterNameLabel() const;
  scene::Node* paramArea() const;
  CCMyControlSlider* paramSlider(int i) const;
  scene::ControlButton* paramColorButton(int i) const;
  const MyColorPanelMac* colorPanel() const { return m_pColorPanel.get(); }

 protected:
  ImageFiltersBar() = default;

 private:
  void createControls(float W, float H);
  bool isColorParam(int i) const;

  std::unique_ptr<MyColorPanelMac> m_pColorPanel;
  DrawViewServices* m_pDrawView = nullptr;
  int m_nFilter = -1;
  float m_fHeight = 0;
  scene::Sprite* m_pIcon = nullptr;
};

}  // namespace tools
