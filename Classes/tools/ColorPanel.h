#pragma once
// The colour panel: a swatch of the current colour, the colour wheel with its value slider, and a
// row of seven custom-colour swatches with an "Add custom color" button that stores the current
// colour into the next swatch. Every change of the colour posts
// "notificationColorPickerValueChanged"; the main view then reads it with getColor.

#include <vector>

#include "CIColorItem.h"
#include "CIColorPicker.h"
#include "CIColorPickerDelegate.h"
#include "CIPanel.h"
#include "ControlButton.h"

namespace tools {

class ColorPanel : public CIPanel, public CIColorPickerDelegate {
 public:
  static constexpr unsigned kSwatches = 7;

  static ColorPanel* create();
  ~ColorPanel() override;

  // Builds the children on the first layout and places them on every layout.
  void setContentSize(scene::Size size) override;
  // The picker reports the colour back, which the panel then takes.
  void setColor(int red, int green, int blue);
  void getColor(int* red, int* green, int* blue) const;
  void colorPickerValueChanged(int red, int green, int blue) override;

  // A touched swatch of this panel becomes the active one and gives the colour.
  void onColorItemActive(scene::Ref* item);
  void onAddColor(scene::Ref* sender);

  CIColorPicker* picker() const { return m_picker; }
  scene::Sprite* swatch() const { return m_swatch; }
  const std::vector<CIColorItem*>& customColors() const { return m_items; }
  scene::ControlButton* addButton() const { return m_addButton; }
  unsigned writeCursor() const { return m_cursor; }
  unsigned activeIndex() const { return m_active; }

 protected:
  ColorPanel();

 private:
  scene::Layer* m_content = nullptr;
  scene::Sprite* m_swatch = nullptr;
  scene::Sprite* m_swatchFrame = nullptr;
  scene::Sprite* m_separator = nullptr;
  scene::Sprite* m_bottom = nullptr;
  CIColorPicker* m_picker = nullptr;
  int m_red = 0, m_green = 0, m_blue = 0;
  std::vector<CIColorItem*> m_items;
  scene::ControlButton* m_addButton = nullptr;
  unsigned m_cursor = 0;
  unsigned m_active = 0;
};

}  // namespace tools
