/*
 * Builds the text panel's controls once a height is known, and turns user changes into edits of
 * the active text layer's drawing format. Each action reads the whole format through writeField,
 * sets one field and writes it back: a release commits, and a moving slider only previews.
 * setAdvanceDrawingFormat pushes a layer's state into the controls with m_apply cleared, so the
 * actions it sets off only update labels, highlights and visibility until enableApply runs after
 * kApplyDelay. The mode buttons swap which tagged group of controls is visible, and the Wrap
 * button's highlight is the mode state that isWrapMode reads.
 */
#include "TextAdvancedFeaturesPanel.h"

#include <cstdio>
#include <initializer_list>

#include "Bool.h"
#include "CCMyControlSlider.h"
#include "ControlSwitch.h"
#include "Dictionary.h"
#include "Float.h"
#include "InterfaceImages.h"
#include "Integer.h"
#include "Label.h"

namespace {

// Every control the panel creates uses this one touch priority.
constexpr int kControlPriority = -10;
// Seconds after a state push before the actions write again; it is passed as both the delay and
// the interval of the schedule call.
constexpr float kApplyDelay = 0.5f;
// Sliders report releases inside and outside as well as value changes, and writesFor sorts these
// into commit or preview.
constexpr unsigned kSliderEvents = scene::Control::kEventTouchUpInside | scene::Control::kEventTouchUpOutside |
                                   scene::Control::kEventValueChanged;

// Tags shown only in Line mode: the edge width and edge scale labels and sliders, the edge and
// filled labels, and the two switches.
constexpr int kLineModeControls[] = {204, 208, 203, 207, 201, 202, 215, 216};
// Tags shown only in Wrap mode: the line spacing label and slider, and the line width label and
// slider.
constexpr int kWrapModeControls[] = {212, 210, 211, 209};

// Commit true for a release, false for a preview, none for any other event.
bool writesFor(unsigned event, bool* commit) {
  if (event == scene::Control::kEventTouchUpInside || event == scene::Control::kEventTouchUpOutside) {
    *commit = true;
    return true;
  }
  if (event == scene::Control::kEventValueChanged) {
    *commit = false;
    return true;
  }
  // Any other event writes nothing, but the callers have already updated their label by this
  // point.
  return false;
}

// A missing child, or a child that is not a label, is skipped. The text is cut off at 63
// characters, and the float argument arrives as a double, so the format must use a double
// specifier such as %0.2f.
void setLabel(scene::Node* panel, int tag, const char* format, double value) {
  auto* label = dynamic_cast<scene::Label*>(panel->childByTag(tag));
  if (!label) return;
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  label->setString(text);
}

}  // namespace

TextAdvancedFeaturesPanel::TextAdvancedFeaturesPanel() { setName("TextAdvancedFeaturesPanel"); }

TextAdvancedFeaturesPanel::~TextAdvancedFeaturesPanel() {
  removeAllChildren(true);
}

// If init fails, the new object is released and null is returned. Otherwise the object is handed
// back through scene::autoreleased.
TextAdvancedFeaturesPanel* TextAdvancedFeaturesPanel::create() {
  auto* panel = new TextAdvancedFeaturesPanel;
  if (!panel->init()) {
    panel->release();
    return nullptr;
  }
  return scene::autoreleased(panel);
}

// Each resize goes to the base and removes the done button. The controls are built only on the
// first call with a positive height, so later resizes keep the first layout.
void TextAdvancedFeaturesPanel::setContentSize(scene::Size size) {
  CIPanel::setContentSize(size);
  removeDoneButton();
  if (!m_built && size.height > 0) {
    build(size.height);
    m_built = true;
  }
}

void TextAdvancedFeaturesPanel::build(float H) {
  // q is a quarter of the height left below the bar, and rows sit at 0.5q, 1.5q, 2.5q and 3.5q.
  // For example, with H 200 and a bar height of 40, q is 40 and the rows fall at 20, 60, 100 and
  // 140.
  const float q = (H - getBarHeight()) / 4;
  // A label that shares a row with a slider is anchored on its left at x 20, so its changing text
  // grows to the right. The other labels are centred.
  const auto label = [this](const char* text, float x, float y, bool left, int tag) {
    scene::Label* l = scene::Label::create(text, "Arial-BoldMT", 12);
    if (!l) return;
    l->setColor({0, 0, 0});
    if (left) l->setAnchorPoint({0, 0.5f});
    l->setPosition(scene::Point{x, y});
    if (tag != kInvalidTag) l->setTag(tag);
    addChild(l, 1);
  };
  // A switch sends only value changes to its action, and both switches are built from the same
  // four sprites.
  const auto switcher = [this](float x, float y, int tag, void (TextAdvancedFeaturesPanel::*action)(scene::Ref*)) {
    scene::ControlSwitch* s = scene::ControlSwitch::create(
        tools::interfaceSprite("text_switch_mask.png"), tools::interfaceSprite("text_switch_left.png"),
        tools::interfaceSprite("text_switch_right.png"), tools::interfaceSprite("text_switch_thumb.png"));
    if (!s) return;
    s->setTouchPriority(kControlPriority);
    s->setPosition(scene::Point{x, y});
    s->setTag(tag);
    s->addTarget(this, action, scene::Control::kEventValueChanged);
    addChild(s, 1);
  };
  // Values are set before the actions are bound: the first labels stay until the first event.
  const auto slider = [this](float y, float minimum, float maximum, float value, int tag, bool hidden,
                             void (TextAdvancedFeaturesPanel::*action)(scene::Ref*, unsigned)) {
    tools::CCMyControlSlider* s = tools::CCMyControlSlider::create(
        "property_sliderTrack.png", "property_sliderTrack.png", "property_sliderThumb.png");
    if (!s) return;
    s->setMinimumValue(minimum);
    s->setMaximumValue(maximum);
    s->setValue(value);
    s->setTouchPriority(kControlPriority);
    // Every slider is centred at x 175, and only its row differs.
    s->setPosition(scene::Point{175, y});
    s->setTag(tag);
    // The Wrap sliders start hidden here, and their labels are hidden by the loop at the end of
    // build.
    s->setVisible(!hidden);
    s->addTarget(this, action, kSliderEvents);
    addChild(s, 1);
  };
  // Both mode buttons go to selectTextMode, which tells them apart by tag. The button is returned
  // so the caller can highlight the starting mode.
  const auto modeButton = [this](float x, float y, int tag) {
    scene::ControlButton* b = scene::ControlButton::create(tools::interfaceScale9("text_combox.png"));
    b->setBackgroundSpriteForState(tools::interfaceScale9("text_combox1.png"), scene::Control::kStateHighlighted);
    b->setTouchPriority(kControlPriority);
    b->setPosition(scene::Point{x, y});
    b->setTag(tag);
    b->addTarget(this, &TextAdvancedFeaturesPanel::selectTextMode, scene::Control::kEventTouchUpInside);
    addChild(b, 1);
    return b;
  };

  label("Edge", 35, 2.5f * q, false, kTagEdgeLabel);
  switcher(80, 2.5f * q, kTagEdgeSwitch, &TextAdvancedFeaturesPanel::edgeSwitched);
  label("Filled", 148, 2.5f * q, false, kTagFilledLabel);
  switcher(198, 2.5f * q, kTagFilledSwitch, &TextAdvancedFeaturesPanel::filledSwitched);
  label("Edge Scale: 1.0", 20, 1.5f * q, true, kTagEdgeScaleLabel);
  slider(1.5f * q, 0, 10, 1, kTagEdgeScaleSlider, false, &TextAdvancedFeaturesPanel::edgeScaleChanged);
  label("Edge Line: 2.0", 20, 0.5f * q, true, kTagEdgeWidthLabel);
  slider(0.5f * q, 0, 3, 2, kTagEdgeWidthSlider, false, &TextAdvancedFeaturesPanel::edgeWidthChanged);

  scene::Sprite* rule = tools::interfaceSprite("text_hspacing.png");
  rule->setAnchorPoint({0, 0});
  rule->setPosition(scene::Point{0, 3 * q - 2});
  addChild(rule, 1);
  label("Line", 50, 3.5f * q - 4, false, kInvalidTag);
  label("Wrap", 140, 3.5f * q - 4, false, kInvalidTag);
  // Line starts highlighted, so isWrapMode reads false until Wrap is chosen.
  modeButton(90, 3.5f * q - 4, kTagLineButton)->setHighlighted(true);
  modeButton(185, 3.5f * q - 4, kTagWrapButton);

  // The Wrap rows at 2q and q + 4 overlap the Line rows, so only one group is ever visible.
  label("lIWidth: 80", 20, 2 * q, true, kTagLineWidthLabel);
  slider(2 * q, 0, 1000, 400, kTagLineWidthSlider, true, &TextAdvancedFeaturesPanel::lineChanged);
  label("LISpacing: 1", 20, q + 4, true, kTagLineSpacingLabel);
  slider(q + 4, 0, 2, 1, kTagLineSpacingSlider, true, &TextAdvancedFeaturesPanel::lineChanged);
  // Hides the Wrap labels directly instead of calling selectTextMode, so building writes no mode
  // into the format.
  for (int tag : kWrapModeControls) {
    if (scene::Node* n = childByTag(tag)) n->setVisible(false);
  }
}

template <class F>
void TextAdvancedFeaturesPanel::writeField(bool commit, F&& change) {
  // Without a draw view nothing is read or written. Because the whole record is read before one
  // field changes, the fields that `change` does not touch keep the view's values.
  if (!m_drawView) return;
  TEXT_DRAWING_FORMAT format = m_drawView->getTextDrawingFormat(-1);
  change(format);
  m_drawView->setTextDrawingFormat(format, commit);
}

// A missing Wrap button reads as Line mode.
bool TextAdvancedFeaturesPanel::isWrapMode() const {
  const auto* wrap = dynamic_cast<scene::ControlButton*>(childByTag(kTagWrapButton));
  return wrap && wrap->isHighlighted();
}

void TextAdvancedFeaturesPanel::selectTextMode(scene::Ref* sender) {
  const auto* pressed = dynamic_cast<scene::Node*>(sender);
  // Any sender other than the Line button selects Wrap, and that includes null and non-node
  // senders.
  const bool wrap = !pressed || pressed->tag() != kTagLineButton;
  if (auto* b = dynamic_cast<scene::ControlButton*>(childByTag(kTagLineButton))) b->setHighlighted(!wrap);
  if (auto* b = dynamic_cast<scene::ControlButton*>(childByTag(kTagWrapButton))) b->setHighlighted(wrap);
  for (int tag : kLineModeControls) {
    if (scene::Node* n = childByTag(tag)) n->setVisible(!wrap);
  }
  for (int tag : kWrapModeControls) {
    if (scene::Node* n = childByTag(tag)) n->setVisible(wrap);
  }
  // Wrap writes mode 1 and Line writes mode 0, always as a commit. While m_apply is false, only
  // the controls change.
  const int mode = wrap ? 1 : 0;
  if (m_apply) writeField(true, [mode](TEXT_DRAWING_FORMAT& f) { f.TxtMode = mode; });
}

void TextAdvancedFeaturesPanel::edgeSwitched(scene::Ref* sender) {
  auto* s = dynamic_cast<scene::ControlSwitch*>(sender);
  // During a push, and for the delay after it, a switch change is not written.
  if (!s || !m_apply) return;
  // The format stores the state as an int, 1 for on and 0 for off.
  const int on = s->isOn() ? 1 : 0;
  writeField(true, [on](TEXT_DRAWING_FORMAT& f) { f.bEdge = on; });
}

// Follows the same path as edgeSwitched, for the filled flag.
void TextAdvancedFeaturesPanel::filledSwitched(scene::Ref* sender) {
  auto* s = dynamic_cast<scene::ControlSwitch*>(sender);
  if (!s || !m_apply) return;
  const int on = s->isOn() ? 1 : 0;
  writeField(true, [on](TEXT_DRAWING_FORMAT& f) { f.bEFilled = on; });
}

void TextAdvancedFeaturesPanel::edgeScaleChanged(scene::Ref* sender, unsigned event) {
  auto* s = dynamic_cast<scene::ControlSlider*>(sender);
  if (!s) return;
  const float value = s->value();
  // The label follows the slider even while writes are off, so pushed values show at once.
  setLabel(this, kTagEdgeScaleLabel, "EdgeScale: %0.2f", value);
  bool commit = false;
  if (m_apply && writesFor(event, &commit)) writeField(commit, [value](TEXT_DRAWING_FORMAT& f) { f.EScale = value; });
}

void TextAdvancedFeaturesPanel::edgeWidthChanged(scene::Ref* sender, unsigned event) {
  auto* s = dynamic_cast<scene::ControlSlider*>(sender);
  if (!s) return;
  const float value = s->value();
  setLabel(this, kTagEdgeWidthLabel, "EdgeWidth: %0.2f", value);
  bool commit = false;
  if (m_apply && writesFor(event, &commit)) writeField(commit, [value](TEXT_DRAWING_FORMAT& f) { f.EWidth = value; });
}

// One action serves both Wrap sliders, and the sender's tag picks the label and the field.
void TextAdvancedFeaturesPanel::lineChanged(scene::Ref* sender, unsigned event) {
  auto* s = dynamic_cast<scene::ControlSlider*>(sender);
  if (!s) return;
  const float value = s->value();
  const bool width = s->tag() == kTagLineWidthSlider;
  if (width) {
    // The width is cut to an int for both the label and the format. For example, 399.7 shows and
    // writes 399, while spacing keeps its float value.
    const int whole = static_cast<int>(value);
    char text[48];
    std::snprintf(text, sizeof text, "LIWidth: %d", whole);
    if (auto* label = dynamic_cast<scene::Label*>(childByTag(kTagLineWidthLabel))) label->setString(text);
  } else {
    setLabel(this, kTagLineSpacingLabel, "LISpacing: %0.2f", value);
  }
  bool commit = false;
  // Stops here if writes are off, or if the event is neither a release nor a value change.
  if (!m_apply || !writesFor(event, &commit)) return;
  writeField(commit, [value, width](TEXT_DRAWING_FORMAT& f) {
    if (width) {
      f.LineW = static_cast<int>(value);
    } else {
      f.LineS = value;
    }
  });
}

void TextAdvancedFeaturesPanel::setAdvanceDrawingFormat(scene::Ref* object) {
  auto* state = dynamic_cast<scene::Dictionary*>(object);
  // A non-dictionary leaves m_apply and the controls as they were.
  if (!state) return;
  // Cleared before any control is set, so the actions fired by the setters below write nothing.
  m_apply = false;
  // A missing key reads as the document view's default state.
  const auto number = [state](const char* key, float fallback) {
    // A value stored as Float or as Integer both work: Integer 2 reads as 2.0f.
    if (const auto* f = state->get<scene::Float>(key)) return f->value();
    if (const auto* i = state->get<scene::Integer>(key)) return float(i->value());
    return fallback;
  };
  // A Bool, or a non-zero Integer, reads as on. A missing key reads as off.
  const auto flag = [state](const char* key) {
    if (const auto* b = state->get<scene::Bool>(key)) return b->value();
    if (const auto* i = state->get<scene::Integer>(key)) return i->value() != 0;
    return false;
  };
  // A slider that is not found by its tag is skipped.
  const auto setSlider = [this](int tag, float value) {
    if (auto* s = dynamic_cast<scene::ControlSlider*>(childByTag(tag))) s->setValue(value);
  };
  // A missing key puts the slider at 0, the bottom of every one of these ranges.
  setSlider(kTagEdgeScaleSlider, number("edgeScale", 0));
  setSlider(kTagEdgeWidthSlider, number("edgeLineWidth", 0));
  if (auto* s = dynamic_cast<scene::ControlSwitch*>(childByTag(kTagEdgeSwitch))) s->setOn(flag("edgeEnabled"));
  if (auto* s = dynamic_cast<scene::ControlSwitch*>(childByTag(kTagFilledSwitch))) s->setOn(flag("edgeFilled"));
  setSlider(kTagLineSpacingSlider, number("lineSpacing", 0));
  setSlider(kTagLineWidthSlider, number("lineWidth", 0));
  // The library lays text out as a block for mode 1 only; every other mode follows the line.
  const auto* mode = state->get<scene::Integer>("textMode");
  // Passing the chosen button makes the highlights and visibility follow the pushed mode. The mode
  // write inside selectTextMode is skipped because m_apply is false.
  selectTextMode(childByTag(mode && mode->value() == 1 ? kTagWrapButton : kTagLineButton));
  // Writes resume through enableApply once kApplyDelay, 0.5 s, has passed.
  schedule(&TextAdvancedFeaturesPanel::enableApply, kApplyDelay, 0, kApplyDelay);
}

// Turns writes back on unconditionally; the elapsed time is not used.
void TextAdvancedFeaturesPanel::enableApply(float) { m_apply = true; }
