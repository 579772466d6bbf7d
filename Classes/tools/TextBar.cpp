/*
 * Builds the text tool's bar once a height is known, and turns its controls into one-field edits
 * of the active layer's drawing format through writeField. The draw view pushes state in through
 * setGeneralDrawingFormat, which clears m_apply and replays the controls, so their actions only
 * update visuals until enableApply runs. The colour observers write whatever the flag says. The
 * edit box delegate calls pass text changes and the end of editing on to the draw view. The font
 * and colour buttons replace the owned panel wrappers, and the two panel buttons post
 * notifications.
 */
#include "TextBar.h"

#include <algorithm>
#include <cstdio>

#include "CCMyControlSlider.h"
#include "Dictionary.h"
#include "Float.h"
#include "InterfaceImages.h"
#include "Integer.h"
#include "Log.h"
#include "MyColorPanelMac.h"
#include "MyFontPanelMac.h"
#include "NotificationCenter.h"
#include "String.h"

namespace {

// Every control on the bar uses this one touch priority.
constexpr int kControlPriority = -10;
constexpr float kApplyDelay = 0.5f;

// The edit box's chatter is for debugging builds only.
template <class... Args>
void debugLog(const char* format, Args... args) {
#ifndef NDEBUG
  // In release builds, the fold expression below only marks each argument as used, so the call
  // does nothing.
  scene::log(format, args...);
#else
  ((void)args, ...);
  (void)format;
#endif
}

// A missing key reads as the document view's default state.
int integerOf(const scene::Dictionary& d, const char* key, int fallback = 0) {
  // Only an Integer is read, so a key stored as any other type falls back as well.
  const auto* v = d.get<scene::Integer>(key);
  return v ? v->value() : fallback;
}

float floatOf(const scene::Dictionary& d, const char* key, float fallback) {
  // Only a Float is read: an Integer under the key gives the fallback, unlike the number reader in
  // the advanced panel.
  const auto* v = d.get<scene::Float>(key);
  return v ? v->value() : fallback;
}

// Holds a channel to one byte: 300 becomes 255 and -4 becomes 0.
std::uint8_t component(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

scene::ControlButton* imageButton(const char* image, int tag = scene::Node::kInvalidTag) {
  scene::ControlButton* b = scene::ControlButton::create(tools::interfaceScale9(image));
  b->setTouchPriority(kControlPriority);
  // A tag is set only when one is given, so untagged buttons cannot be found through button().
  if (tag != scene::Node::kInvalidTag) b->setTag(tag);
  return b;
}

}  // namespace

TextBar* TextBar::create() {
  auto* bar = new TextBar;
  if (!bar->init()) {
    bar->release();
    return nullptr;
  }
  return scene::autoreleased(bar);
}

TextBar::~TextBar() {
  // The edit box must not call back into a bar that is going.
  if (scene::EditBox* box = editBox()) box->setDelegate(nullptr);
  m_fontPanel.reset();
  m_colorPanel.reset();
  removeAllChildren(true);
}

// Returns null for a missing child or a child that is not a button.
scene::ControlButton* TextBar::button(int tag) const { return dynamic_cast<scene::ControlButton*>(childByTag(tag)); }

scene::EditBox* TextBar::editBox() const { return dynamic_cast<scene::EditBox*>(childByTag(kTagEditBox)); }

void TextBar::setBarVisible(bool visible) {
  setVisible(visible);
  if (scene::EditBox* box = editBox()) box->setVisible(visible);
}

void TextBar::setContentSize(scene::Size size) {
  CIBar::setContentSize(size);
  // Unlike the advanced panel, later resizes leave every child in place.
  if (!m_built && size.height > 0) {
    build(size.height);
    m_built = true;
  }
}

void TextBar::build(float h) {
  // Offsets are measured from the separator's x, and at() cuts them to whole points: with x0 at
  // 100.6, at(11) gives 111.
  const float x0 = getSeparatorX();
  // Every node is centred on this one line, one point above the middle.
  const float y = h / 2 + 1;
  const auto at = [x0](float offset) { return float(int(x0 + offset)); };
  const auto place = [this, y](scene::Node* node, float x, int z = 0) {
    node->setPosition(scene::Point{x, y});
    addChild(node, z);
  };
  const auto separator = [&](float offset) { place(tools::interfaceSprite("text_spacing.png"), at(offset)); };
  const auto label = [&](const char* text, float offset, int tag = kInvalidTag) {
    scene::Label* l = scene::Label::create(text, "Arial-BoldMT", 12);
    if (!l) return;
    l->setAnchorPoint({0, 0.5f});
    l->setColor({0, 0, 0});
    if (tag != kInvalidTag) l->setTag(tag);
    place(l, at(offset));
  };

  place(tools::interfaceSprite("tool_text.png"), x0 / 2);

  // Stretched by its middle, so the rounded corners stay crisp at 230 points.

  scene::EditBox* box = scene::EditBox::create({230, 3 * h / 5}, tools::interfaceScale9("text_editbox.png", scene::Rect(5, 5, 10, 10)));
  // With a bar height of 50, the box is 230 by 30, and its left edge sits at at(11).
  box->setAnchorPoint({0, 0.5f});
  box->setFontSize(13);
  box->setFontColor({0, 0, 0});
  box->setTag(kTagEditBox);
  box->setInputMode(scene::EditBox::kInputModeAny);
  box->setReturnType(scene::EditBox::kReturnDefault);
  // The destructor clears this delegate before the bar goes.
  box->setDelegate(this);
  box->setTouchPriority(kControlPriority);
  place(box, at(11));

  separator(254);
  scene::ControlButton* font = imageButton("text_font.png");
  font->addTarget(this, &TextBar::showFontPanel, scene::Control::kEventTouchUpInside);
  place(font, at(294), 1);
  separator(335);

  // The three alignment tags run one after another from kTagAlignLeft, which selectAlignment
  // relies on to turn a value back into a button.
  const struct {
    const char *image, *highlighted;
    int tag;
    float offset;
  } alignments[] = {{"text_left.png", "text_left1.png", kTagAlignLeft, 366},
                    {"text_center.png", "text_center1.png", kTagAlignCentre, 399},
                    {"text_right.png", "text_right1.png", kTagAlignRight, 432}};
  for (const auto& a : alignments) {
    scene::ControlButton* b = imageButton(a.image, a.tag);
    b->setBackgroundSpriteForState(tools::interfaceScale9(a.highlighted), scene::Control::kStateHighlighted);
    // Selected, so a press does not zoom it.
    b->setSelected(true);
    b->addTarget(this, &TextBar::selectAlignment, scene::Control::kEventTouchUpInside);
    place(b, at(a.offset));
  }
  // Left alignment is highlighted at start.
  button(kTagAlignLeft)->setHighlighted(true);
  separator(462);

  scene::ControlButton* fontColor = imageButton("text_fontColor.png", kTagFontColor);
  fontColor->addTarget(this, &TextBar::showColorPanel, scene::Control::kEventTouchUpInside);
  place(fontColor, at(490));
  // This plain sprite and the edge colour button share x 530, and the button is added later.
  place(tools::interfaceSprite("text_fontColor.png"), at(530));
  scene::ControlButton* edgeColor = imageButton("text_edgeColor.png", kTagEdgeColor);
  edgeColor->addTarget(this, &TextBar::showColorPanel, scene::Control::kEventTouchUpInside);
  place(edgeColor, at(530));
  separator(559);

  scene::ControlButton* edge = imageButton("text_edge.png");
  edge->addTarget(this, &TextBar::openAdvancedFeaturesPanel, scene::Control::kEventTouchUpInside);
  place(edge, at(595));
  scene::ControlButton* path = imageButton("text_bPath.png");
  path->addTarget(this, &TextBar::openPointBezierPathPanel, scene::Control::kEventTouchUpInside);
  place(path, at(632));
  separator(665);

  label("Relief effect", 680);
  // Both relief buttons sit in one place with only the plain one visible, and toggleRelief swaps
  // which one shows.
  for (int tag : {kTagReliefPlain, kTagRelief}) {
    scene::ControlButton* b = imageButton(tag == kTagReliefPlain ? "text_relief1.png" : "text_relief2.png", tag);
    b->setAnchorPoint({0, 0.5f});
    b->setSelected(true);
    b->addTarget(this, &TextBar::toggleRelief, scene::Control::kEventTouchUpInside);
    b->setVisible(tag == kTagReliefPlain);
    place(b, at(750));
  }

  label("Spacing:1.0", 790, kTagSpacingLabel);
  tools::CCMyControlSlider* slider =
      tools::CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png", "property_sliderThumb.png");
  if (slider) {
    // Spacing runs from -0.5 to 2.0 and starts at 1.0, which matches the label text.
    slider->setMinimumValue(-0.5f);
    slider->setMaximumValue(2.0f);
    slider->setValue(1.0f);
    slider->setTag(kTagSpacingSlider);
    slider->setTouchPriority(kControlPriority);
    // Bound after the first value, so building writes nothing.
    slider->addTarget(this, &TextBar::spacingChanged,
                      scene::Control::kEventTouchUpInside | scene::Control::kEventTouchUpOutside |
                          scene::Control::kEventValueChanged);
    place(slider, at(910));
  }
}

template <class F>
void TextBar::writeField(bool commit, F&& change) {
  // Without a draw view nothing is read or written. The whole record is read before one field
  // changes, so every other field keeps the view's values.
  if (!m_drawView) return;
  TEXT_DRAWING_FORMAT format = m_drawView->getTextDrawingFormat(-1);
  change(format);
  m_drawView->setTextDrawingFormat(format, commit);
}

// ---- control actions ---------------------------------------------------------------------------

void TextBar::showFontPanel(scene::Ref*) {
  // The old connection goes before the new one is made.
  m_fontPanel.reset();
  // The old wrapper is gone before this constructor runs.
  m_fontPanel = std::make_unique<tools::MyFontPanelMac>();
}

void TextBar::showColorPanel(scene::Ref* sender) {
  auto* pressed = dynamic_cast<scene::Node*>(sender);
  if (!pressed) return;
  m_colorPanel.reset();
  // The sender's tag, kTagFontColor or kTagEdgeColor, is passed to the new wrapper.
  m_colorPanel = std::make_unique<tools::MyColorPanelMac>(pressed->tag());
}

void TextBar::openAdvancedFeaturesPanel(scene::Ref*) {
  // Posted with no payload, for whichever observer opens the panel.
  scene::NotificationCenter::shared().post("notificationTextOpenAdvancedFeaturesPanel");
}

void TextBar::openPointBezierPathPanel(scene::Ref*) {
  scene::NotificationCenter::shared().post("notificationTextOpenPointBezierPathPanel");
}

void TextBar::selectAlignment(scene::Ref* sender) {
  auto* pressed = dynamic_cast<scene::Node*>(sender);
  // A null or non-node sender picks right alignment.
  const int tag = pressed ? pressed->tag() : kTagAlignRight;
  // Tag 300 gives 0 and tag 301 gives 1, while any other tag gives 2; the highlight then follows
  // kTagAlignLeft + value.
  const int value = tag == kTagAlignLeft ? 0 : tag == kTagAlignCentre ? 1 : 2;
  for (int t : {kTagAlignLeft, kTagAlignCentre, kTagAlignRight}) {
    if (scene::ControlButton* b = button(t)) b->setHighlighted(t == kTagAlignLeft + value);
  }
  if (m_apply) writeField(true, [value](TEXT_DRAWING_FORMAT& f) { f.Align = value; });
}

void TextBar::toggleRelief(scene::Ref* sender) {
  auto* pressed = dynamic_cast<scene::Node*>(sender);
  if (!pressed) return;
  pressed->setVisible(false);
  // Pressing the plain button hides it, shows the relief one and sets style 11. Pressing the
  // relief button goes back to style 0.
  const bool toRelief = pressed->tag() == kTagReliefPlain;
  if (scene::ControlButton* other = button(toRelief ? kTagRelief : kTagReliefPlain)) other->setVisible(true);
  const int style = toRelief ? 11 : 0;
  if (m_apply) writeField(true, [style](TEXT_DRAWING_FORMAT& f) { f.TextStyleIndex = style; });
}

void TextBar::spacingChanged(scene::Ref* sender, unsigned event) {
  auto* slider = dynamic_cast<scene::ControlSlider*>(sender);
  if (!slider) return;
  const float value = slider->value();
  // The label always follows the slider, including during a push.
  if (auto* label = dynamic_cast<scene::Label*>(childByTag(kTagSpacingLabel))) {
    char text[48];
    std::snprintf(text, sizeof text, "Spacing:%0.2f", double(value));
    label->setString(text);
  }
  if (!m_apply) return;
  // A release commits the spacing, and a value change only previews it.
  if (event == scene::Control::kEventTouchUpInside || event == scene::Control::kEventTouchUpOutside) {
    writeField(true, [value](TEXT_DRAWING_FORMAT& f) { f.Spacing = value; });
  } else if (event == scene::Control::kEventValueChanged) {
    writeField(false, [value](TEXT_DRAWING_FORMAT& f) { f.Spacing = value; });
  }
}

// ---- observers ---------------------------------------------------------------------------------

void TextBar::applyColor(scene::Ref* object, int buttonTag) {
  // A non-dictionary is ignored. A missing channel reads as 0, except alpha, which reads as 255.
  auto* colour = dynamic_cast<scene::Dictionary*>(object);
  if (!colour) return;
  const std::uint8_t r = component(integerOf(*colour, "red")), g = component(integerOf(*colour, "green")),
                     b = component(integerOf(*colour, "blue")), a = component(integerOf(*colour, "alpha", 255));
  // The button gets the red, green and blue channels only; alpha reaches only the format.
  if (scene::ControlButton* target = button(buttonTag)) target->setColor({r, g, b});
  // Red goes in the low byte and alpha in the high byte: for example, r 255, g 128, b 0, a 255
  // packs to 0xFF0080FF.
  const std::uint32_t packed = std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
  // A colour chosen in the system panel is always written, push or not.
  writeField(true, [packed, buttonTag](TEXT_DRAWING_FORMAT& f) {
    (buttonTag == kTagFontColor ? f.FontColor : f.EdgeColor) = packed;
  });
}

void TextBar::fontColorChanged(scene::Ref* dictionary) { applyColor(dictionary, kTagFontColor); }

void TextBar::edgeColorChanged(scene::Ref* dictionary) { applyColor(dictionary, kTagEdgeColor); }

void TextBar::setEditBoxText(scene::Ref* object) {
  auto* text = dynamic_cast<scene::String*>(object);
  scene::EditBox* box = editBox();
  // A non-string, or a missing edit box, leaves the text as it was.
  if (text && box) box->setText(text->value());
}

void TextBar::setGeneralDrawingFormat(scene::Ref* object) {
  auto* state = dynamic_cast<scene::Dictionary*>(object);
  // A non-dictionary leaves m_apply and the controls unchanged.
  if (!state) return;
  // Cleared first, so selectAlignment and the slider's value change write nothing.
  m_apply = false;
  // Beyond the three buttons none would be found: the value is held to them.
  const int align = std::clamp(integerOf(*state, "aglinment"), 0, 2);
  // Selecting through the button keeps the highlights and the stored alignment in step.
  if (scene::ControlButton* b = button(kTagAlignLeft + align)) selectAlignment(b);
  // Pushed colours only tint the buttons; nothing is written back here.
  if (scene::ControlButton* b = button(kTagFontColor)) {
    b->setColor({component(integerOf(*state, "fontRed")), component(integerOf(*state, "fontGreen")),
                 component(integerOf(*state, "fontBlue"))});
  }
  if (scene::ControlButton* b = button(kTagEdgeColor)) {
    b->setColor({component(integerOf(*state, "edgeRed")), component(integerOf(*state, "edgeGreen")),
                 component(integerOf(*state, "edgeBlue"))});
  }
  if (auto* slider = dynamic_cast<scene::ControlSlider*>(childByTag(kTagSpacingSlider))) {
    // A missing spacing, or one stored as Integer, resets the slider to 1.0.
    slider->setValue(floatOf(*state, "spacing", 1.0f));
  }
  // The library draws relief for style 11 only; any other style is plain.
  const bool relief = integerOf(*state, "textStyleIndex") == 11;
  if (scene::Node* plain = childByTag(kTagReliefPlain)) plain->setVisible(!relief);
  if (scene::Node* raised = childByTag(kTagRelief)) raised->setVisible(relief);
  // A later push replaces the pending timer: the flag returns 0.5 s after the latest push.
  schedule(&TextBar::enableApply, kApplyDelay, 0, kApplyDelay);
}

// Turns writes back on unconditionally; the elapsed time is not used.
void TextBar::enableApply(float) { m_apply = true; }

// ---- edit box ----------------------------------------------------------------------------------

void TextBar::editBoxEditingDidBegin(scene::EditBox* box) {
  // Only logs; beginning an edit changes nothing.
  debugLog("editBox %p DidBegin !", static_cast<void*>(box));
}

void TextBar::editBoxEditingDidEnd(scene::EditBox*) {
  // The draw view is told when editing ends. It already had every change through
  // editBoxTextChanged.
  if (m_drawView) m_drawView->onTextEditEnded();
}

void TextBar::editBoxTextChanged(scene::EditBox*, const std::string& text) {
  // Every keystroke's full text is passed on, not only the text at the end of editing.
  if (m_drawView) m_drawView->setTextFromEditBox(text);
}

// Return only logs, and the end of editing is handled by editBoxEditingDidEnd.
void TextBar::editBoxReturn(scene::EditBox* box) { debugLog("editBox %p was returned !", static_cast<void*>(box)); }
