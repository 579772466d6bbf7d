#pragma once
// The eraser tool's property bar: the tool icon, one preview button per eraser preset of the
// bundle list "eraser.txt" (read once, at construction) and the four brush sliders. A preset is
// a brush of the package: choosing one selects it through the brush delegate, and the sliders
// remember their values per preset name in the value list the brush bar shares. No favourites,
// no replacing and no dragging. The bar claims touches on itself at priority -1, after its
// buttons and sliders (-10). Main thread only.

#include <string>
#include <vector>

#include "BrushSliders.h"
#include "CIBar.h"
#include "ControlButton.h"
#include "DrawViewServices.h"

namespace tools {

class EraserBar : public CIBar {
 public:
  static constexpr int kControlPriority = -10;

  static EraserBar* create();
  ~EraserBar() override;

  // Makes the preset buttons and sliders on the first layout and places them on every one.
  void setContentSize(scene::Size size) override;

  void setBrushDelegate(BrushDelegate* delegate) { m_delegate = delegate; }
  BrushDelegate* getBrushDelegate() const { return m_delegate; }

  // Selects the chosen preset through the delegate and loads the sliders from its record.
  void applySelectedEraser();

  // Control actions.
  void onPreset(scene::Ref* sender);
  void onSlider(scene::Ref* sender);

  // State, for the main view and tests.
  const std::vector<std::string>& presets() const { return m_names; }
  const std::vector<scene::ControlButton*>& presetButtons() const { return m_buttons; }
  int selectedIndex() const { return m_selected; }
  const BrushSliders& sliders() const { return m_sliders; }
  scene::Sprite* ruleSprite() const { return m_rule; }

 protected:
  EraserBar();

 private:
  void loadSliders();
  const std::string* selectedName() const;

  std::vector<scene::ControlButton*> m_buttons;
  std::vector<std::string> m_names;
  BrushDelegate* m_delegate = nullptr;
  int m_selected = 0;
  BrushSliders m_sliders;
  scene::Sprite* m_icon = nullptr;
  scene::Sprite* m_rule = nullptr;
};

}  // namespace tools
