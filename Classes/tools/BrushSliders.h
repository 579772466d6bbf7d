#pragma once
// The four labelled brush sliders the brush and eraser bars share: Radius, Opaque, Pressure and
// Hardness, tagged with their setting kinds (3, 0, 5, 4). They are made on the bar's first
// layout and placed on every layout; the bar binds their value-changed event to its own action.
// Main thread only.

#include <array>
#include <string>

#include "ControlSlider.h"
#include "Label.h"

namespace tools {

class BrushDelegate;

class BrushSliders {
 public:
  // Setting kinds in the order the pairs stand.
  static constexpr std::array<int, 4> kKinds{3, 0, 5, 4};

  // Makes the pairs once, as children of the bar at touch priority `priority`, the sliders'
  // value-changed bound to the bar's action. Later calls make nothing.
  template <class Bar>
  void build(Bar* bar, void (Bar::*action)(scene::Ref*), int priority) {
    if (built()) return;
    make(bar, priority);
    for (scene::ControlSlider* slider : m_sliders) {
      if (slider) slider->addTarget(bar, action, scene::Control::kEventValueChanged);
    }
  }
  bool built() const { return m_made; }
  // Places the pairs left to right from the right edge `e` at height y.
  void place(float e, float y);

  // Null before the first layout or for another kind.
  scene::ControlSlider* slider(int kind) const;
  scene::Label* label(int kind) const;
  // The label of the kind shows its prefix and the value's first four characters.
  void showValue(int kind, float value);
  // Sets radius, opaque, pressure and hardness from the brush's record, in this order; each
  // change runs the bar's action. Nothing without a record or before the first layout.
  void load(const std::string& brush);
  // The bar's slider action: the label shows the value, the delegate (when set) takes the
  // setting, and the chosen brush's record (when it has one; null: no brush) the value.
  void changed(scene::Ref* sender, BrushDelegate* delegate, const std::string* brush);

  // "Radius:2.71": the first four characters of a default-formatted stream.
  static std::string labelText(int kind, float value);

 private:
  void make(scene::Node* bar, int priority);
  static int index(int kind);

  bool m_made = false;
  std::array<scene::ControlSlider*, 4> m_sliders{};
  std::array<scene::Label*, 4> m_labels{};
};

}  // namespace tools
