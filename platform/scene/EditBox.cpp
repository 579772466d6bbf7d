/*
 * Binds the box to a host text field. create picks the installed factory's field or an in-memory
 * one, and wires a tap inside the box to open it. A per-frame schedule started in onEnter keeps
 * the field's rectangle and visibility in step with the box. The box itself receives the field's
 * events and forwards each to its delegate, if any. MemoryTextField records text and raises the
 * same events.
 */
#include "EditBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Director.h"
#include "Scene.h"

namespace scene {

namespace {
NativeTextFieldFactory& factory() {
  static NativeTextFieldFactory f;
  return f;
}
}  // namespace

// Accepts an optional leading sign, then digits with at most one point: "-3.5" passes, while
// "1.2.3" and "1e3" fail.
bool isDecimalText(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

void MemoryTextField::openForTyping() {
  // Opening an already open field raises no second began event.
  if (m_open) return;
  m_open = true;
  m_events.fieldDidBegin();
}

bool MemoryTextField::type(const std::string& text) {
  // In decimal mode, rejected text changes nothing and raises no event.
  if (m_inputMode == kInputDecimal && !isDecimalText(text)) return false;
  m_text = text;
  m_events.fieldTextChanged(text);
  return true;
}

void MemoryTextField::finish() {
  m_open = false;
  m_events.fieldDidEnd();
}

void EditBox::setNativeFieldFactory(NativeTextFieldFactory f) { factory() = std::move(f); }

EditBox* EditBox::create(Size size, Scale9Sprite* background) {
  auto* box = new EditBox;
  box->init();
  if (background) box->setBackgroundSpriteForState(background, kStateNormal);
  box->setPreferredSize(size);
  box->setZoomOnTouchDown(false);
  NativeTextFieldEvents& events = *box;
  // An empty factory, or one that returns null, leaves the box with the in-memory field.
  box->m_field = factory() ? factory()(events) : nullptr;
  if (!box->m_field) box->m_field = std::make_unique<MemoryTextField>(events);
  box->m_field->setShown(false);
  box->addTarget(box, &EditBox::tapped, kEventTouchUpInside);
  return autoreleased(box);
}

EditBox::~EditBox() = default;

void EditBox::setText(const std::string& text) { m_field->setText(text); }
std::string EditBox::text() const { return m_field->text(); }
void EditBox::setFontSize(float size) { m_field->setFontSize(size); }
void EditBox::setFontColor(Color3B colour) { m_field->setFontColor(colour); }
void EditBox::setInputMode(int mode) { m_field->setInputMode(mode); }
void EditBox::setReturnType(int type) { m_field->setReturnType(type); }

void EditBox::openKeyboard() {
  syncField();
  m_field->openForTyping();
}

void EditBox::tapped(Ref*, unsigned) { openKeyboard(); }

void EditBox::onEnter() {
  ControlButton::onEnter();
  schedule(&EditBox::syncField);
  syncField();
}

void EditBox::onExit() {
  unschedule(&EditBox::syncField);
  ControlButton::onExit();
  m_field->setShown(false);
}

void EditBox::setVisible(bool visible) {
  ControlButton::setVisible(visible);
  syncField();
}

bool EditBox::isOnStage() const {
  const Node* root = this;
  // Any hidden node on the way up hides the field, and the topmost ancestor must be the running
  // scene, so a box in a detached tree stays hidden.
  for (const Node* n = this; n; n = n->parent()) {
    if (!n->isVisible()) return false;
    root = n;
  }
  return isRunning() && root == Director::shared().runningScene();
}

void EditBox::syncField(float) {
  const bool shown = isOnStage();
  if (shown) {
    const Point a = convertToWorldSpace({0, 0});
    const Point b = convertToWorldSpace({m_contentSize.width, m_contentSize.height});
    const float height = Director::shared().winSize().height;
    // World space has y up, and the field takes view points with y down: with a window 480 high
    // and the box from y 100 to 140, the field's top is 480 - 140 = 340.
    const float left = std::min(a.x, b.x), top = std::max(a.y, b.y);
    m_field->setRect(Rect(left, height - top, std::abs(b.x - a.x), std::abs(b.y - a.y)));
  }
  m_field->setShown(shown);
}

void EditBox::fieldDidBegin() {
  if (m_delegate) m_delegate->editBoxEditingDidBegin(this);
}

void EditBox::fieldTextChanged(const std::string& text) {
  if (m_delegate) m_delegate->editBoxTextChanged(this, text);
}

void EditBox::fieldDidEnd() {
  if (m_delegate) m_delegate->editBoxEditingDidEnd(this);
}

void EditBox::fieldReturn() {
  if (m_delegate) m_delegate->editBoxReturn(this);
}

}  // namespace scene
