/*
 * Builds the brush bar's four label and slider pairs and keeps them in step with the brush value
 * list. make creates them with the ranges in kPairs, place lays them out left to right, load sets
 * the sliders from a brush's stored values, and changed handles a slider change by updating the
 * label, telling the delegate and storing the value for a brush that has an entry. Each slider's
 * tag is its kind, which is how changed learns which value moved.
 */
#include "BrushSliders.h"

#include <sstream>

#include "BrushValueList.h"
#include "DrawViewServices.h"
#include "InterfaceImages.h"

namespace tools {

namespace {

struct Pair {
  const char* prefix;
  float minimum, maximum;
};

// In the order of kKinds.
constexpr Pair kPairs[4] = {
    {"Radius:", -2, 5},
    {"Opaque:", 0, 2},
    {"Pressure:", 0, 1},
    {"Hardness:", 0, 1},
};

}  // namespace

// An unknown kind gives -1, and every lookup by kind then returns null or empty text.
int BrushSliders::index(int kind) {
  for (int i = 0; i < 4; ++i) {
    if (kKinds[std::size_t(i)] == kind) return i;
  }
  return -1;
}

std::string BrushSliders::labelText(int kind, float value) {
  const int i = index(kind);
  if (i < 0) return {};
  std::ostringstream text;
  text << value;
  // The value's text is cut to four characters: 0.3333 shows as "Opaque:0.33", 0.75 stays "0.75".
  return std::string(kPairs[i].prefix) + text.str().substr(0, 4);
}

void BrushSliders::make(scene::Node* bar, int priority) {
  m_made = true;
  for (std::size_t i = 0; i < 4; ++i) {
    // The "xxxx" placeholder gives the label room for four characters when place measures it.
    scene::Label* label = scene::Label::create(std::string(kPairs[i].prefix) + "xxxx", "Arial", 12);
    if (label) {
      label->setColor({0, 0, 0});
      bar->addChild(label);
    }
    m_labels[i] = label;
    scene::ControlSlider* slider =
        scene::ControlSlider::create(interfaceSprite("property_sliderTrack.png"), interfaceSprite("property_sliderTrack.png"),
                                     interfaceSprite("property_sliderThumb.png"));
    slider->setMinimumValue(kPairs[i].minimum);
    slider->setMaximumValue(kPairs[i].maximum);
    slider->setTag(kKinds[i]);
    bar->addChild(slider, 1);
    slider->setTouchPriority(priority);
    m_sliders[i] = slider;
  }
}

// e is the running right edge: a 60-wide label after e 0 is centred at 40, leaving e at 70, and
// each slider starts 10 past the edge before it.
void BrushSliders::place(float e, float y) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (scene::Label* label = m_labels[i]) {
      const float w = label->contentSize().width;
      const float centre = e + w / 2 + 10;
      label->setPosition(scene::Point{centre, y});
      e = centre + w / 2;
    }
    if (scene::ControlSlider* slider = m_sliders[i]) {
      const float tw = slider->backgroundSprite() ? slider->backgroundSprite()->contentSize().width : 0;
      const float centre = e + 10 + tw / 2;
      slider->setPosition(scene::Point{centre, y});
      e = centre + tw / 2;
    }
  }
}

scene::ControlSlider* BrushSliders::slider(int kind) const {
  const int i = index(kind);
  return i < 0 ? nullptr : m_sliders[std::size_t(i)];
}

scene::Label* BrushSliders::label(int kind) const {
  const int i = index(kind);
  return i < 0 ? nullptr : m_labels[std::size_t(i)];
}

void BrushSliders::showValue(int kind, float value) {
  if (scene::Label* shown = label(kind)) shown->setString(labelText(kind, value));
}

void BrushSliders::load(const std::string& brush) {
  const BrushValueList& list = getBrushValueList();
  const int found = findBrushValues(list, brush);
  // Before make, or for a brush with no entry, the sliders are left as they are.
  if (!m_made || found < 0) return;
  // Copies first: each change runs the bar's action, which writes the clamped value back.
  const BrushValueRecord& record = list[std::size_t(found)];
  const float values[4] = {record.radius, record.opaque, record.pressure, record.hardness};
  for (std::size_t i = 0; i < 4; ++i) {
    if (m_sliders[i]) m_sliders[i]->setValue(values[i]);
  }
}

void BrushSliders::changed(scene::Ref* sender, BrushDelegate* delegate, const std::string* brush) {
  auto* slider = dynamic_cast<scene::ControlSlider*>(sender);
  if (!slider) return;
  const int kind = slider->tag();
  const float v = slider->value();
  showValue(kind, v);
  if (delegate) delegate->setBrushSetting(kind, v);
  // Without a brush name only the label and delegate change; a brush with no entry is never added
  // to the list.
  if (!brush) return;
  BrushValueList& list = getBrushValueList();
  if (hasBrushValues(list, *brush)) setBrushValue(list, *brush, kind, v);
}

}  // namespace tools
