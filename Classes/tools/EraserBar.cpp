/*
 * Builds the eraser tool's property bar from the preset names read at construction. Each layout
 * runs through setContentSize, which lays out, from left to right, an icon, one preview button per
 * preset, a separator rule and the slider group. Children are created once and repositioned every
 * time. Choosing a preset recolours the old and new buttons, passes the name to the brush delegate
 * if it is usable, and reloads the sliders for that name.
 */
#include "EraserBar.h"

#include "BrushNameFile.h"
#include "InterfaceImages.h"
#include "Log.h"
#include "Resources.h"

namespace tools {

namespace {

// Tint for the selected preset's button; kPlain restores the others to untinted.
constexpr scene::Color3B kChosen{166, 166, 166};
constexpr scene::Color3B kPlain{255, 255, 255};

}  // namespace

EraserBar::EraserBar() {
  // A missing list reads as an empty string, which gives no names and later no buttons; m_selected
  // still starts at 0, which selectedName then rejects as out of range.
  m_names = splitBrushNames(scene::Resources::readText("eraser.txt").value_or(""));
}

EraserBar::~EraserBar() { removeAllChildren(true); }

EraserBar* EraserBar::create() {
  auto* bar = new EraserBar;
  bar->init();
  return scene::autoreleased(bar);
}

void EraserBar::setContentSize(scene::Size size) {
  CIBar::setContentSize(size);
  const float H = size.height;
  // Worked example: H = 50 gives s = 30 and step = 40, so the buttons are 30 square with 10
  // between them, centred at X0 + 40, X0 + 80 and so on, one point above the middle.
  const float y = H / 2 + 1, X0 = getSeparatorX();
  const float s = H - 20, step = s + 10;
  if (!m_icon) {
    m_icon = interfaceSprite("tool_eraser.png");
    addChild(m_icon);
  }
  m_icon->setPosition(scene::Point{X0 / 2, y});

  // One button a preset, however many: the row may run past the bar's end. Made on the first
  // layout, placed on every one.
  const bool first = m_buttons.empty();
  float x = X0;
  for (std::size_t i = 0; i < m_names.size(); ++i) {
    x += step;
    if (first) {
      scene::ControlButton* button = scene::ControlButton::create(interfaceScale9(m_names[i] + "_prev.png"));
      button->setTag(int(i));
      button->setColor(int(i) == m_selected ? kChosen : kPlain);
      addChild(button, 1);
      button->addTarget(this, &EraserBar::onPreset, scene::Control::kEventTouchUpInside);
      button->setTouchPriority(kControlPriority);
      m_buttons.push_back(button);
    }
    m_buttons[i]->setPreferredSize({s, s});
    m_buttons[i]->setPosition(scene::Point{x, y});
  }

  if (!m_rule) {
    m_rule = interfaceSprite("property_separator.png");
    addChild(m_rule);
  }
  const float ruleHeight = m_rule->contentSize().height;
  // A rule picture of zero height keeps scale 1 instead of dividing by zero.
  m_rule->setScaleY(ruleHeight > 0 ? (H - 5) / ruleHeight : 1);
  // x is now the last button's centre, or X0 with no presets, so the rule and sliders start one
  // step past it.
  m_rule->setPosition(scene::Point{x + step, y});

  m_sliders.build(this, &EraserBar::onSlider, kControlPriority);
  m_sliders.place(x + step, y);
}

const std::string* EraserBar::selectedName() const {
  if (m_selected < 0 || m_selected >= int(m_names.size())) return nullptr;
  return &m_names[std::size_t(m_selected)];
}

void EraserBar::applySelectedEraser() {
  const std::string* name = selectedName();
  if (name && m_delegate) {
    // Only a name that passes isUsableBrushName reaches the delegate, but the sliders below still
    // load for a refused name.
    if (isUsableBrushName(*name)) {
      m_delegate->selectBrush(*name);
    } else {
      scene::log("eraser preset \"%s\" refused: not a bare name", name->c_str());
    }
  }
  loadSliders();
}

void EraserBar::loadSliders() {
  if (const std::string* name = selectedName()) m_sliders.load(*name);
}

void EraserBar::onPreset(scene::Ref* sender) {
  auto* button = dynamic_cast<scene::ControlButton*>(sender);
  // Touching the preset that is already chosen does nothing, so the delegate is not asked again.
  if (!button || button->tag() == m_selected) return;
  // The bounds check covers the starting index 0 before any button exists.
  if (m_selected >= 0 && m_selected < int(m_buttons.size())) m_buttons[std::size_t(m_selected)]->setColor(kPlain);
  m_selected = button->tag();
  button->setColor(kChosen);
  applySelectedEraser();
}

void EraserBar::onSlider(scene::Ref* sender) { m_sliders.changed(sender, m_delegate, selectedName()); }

}  // namespace tools
