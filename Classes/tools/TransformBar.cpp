/*
 * Builds the transform bar's icon, label, rotation box, rotation slider and Apply and Cancel
 * buttons on its first layout, then keeps the box and the slider in step. A slider move rewrites
 * the box with one decimal and rotates the view's quad. Typing moves the slider under the
 * m_bEditing guard and rotates the quad itself. Apply, Cancel and the toggle act only through the
 * draw view; without one, only the toggle's flag and button change.
 */
#include "TransformBar.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "BarControls.h"
#include "InterfaceImages.h"
#include "Log.h"

namespace tools {

TransformBar* TransformBar::create() {
  auto* bar = new TransformBar;
  if (!bar->init()) {
    bar->release();
    return nullptr;
  }
  return scene::autoreleased(bar);
}

TransformBar::~TransformBar() {
  // Detaches the bar as the box's delegate before the children are removed, so the box does not
  // call back into a bar being destroyed.
  if (m_pRotationEditBox) m_pRotationEditBox->setDelegate(nullptr);
  removeAllChildren(true);
}

float TransformBar::parseAngle(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && (*first == ' ' || *first == '\t')) ++first;
  if (first < last && *first == '+') ++first;
  float value = 0;
  const auto result = std::from_chars(first, last, value);
  // Trailing text is ignored: " +45.5deg" gives 45.5. Text with no number, out-of-range text,
  // "inf" and "nan" all give 0.
  return result.ec == std::errc() && std::isfinite(value) ? value : 0.0f;
}

void TransformBar::build(float h) {
  m_pIcon = interfaceSprite("tool_transform.png");
  addChild(m_pIcon);
  m_pLabel = barLabel("Rotation angle", "Arial", 12);
  if (m_pLabel) {
    m_pLabel->setAnchorPoint({0, m_pLabel->anchorPoint().y});
    addChild(m_pLabel);
  }
  // 115 points wide and 3/5 of the bar's height; setContentSize sets the same size again on every
  // layout.
  m_pRotationEditBox = scene::EditBox::create({115, h * 3 / 5}, interfaceScale9("text_editbox.png"));
  m_pRotationEditBox->setAnchorPoint({0, m_pRotationEditBox->anchorPoint().y});
  m_pRotationEditBox->setFontSize(8);
  m_pRotationEditBox->setFontColor({0, 0, 0});
  m_pRotationEditBox->setInputMode(scene::EditBox::kInputModeDecimal);
  m_pRotationEditBox->setReturnType(scene::EditBox::kReturnDefault);
  m_pRotationEditBox->setDelegate(this);
  m_pRotationEditBox->setTouchPriority(-10);
  // Matches the slider's starting value of 0, in showAngle's one-decimal form.
  m_pRotationEditBox->setText("0.0");
  addChild(m_pRotationEditBox);

  m_pRotationSlider = scene::ControlSlider::create(wideSliderTrack(), wideSliderTrack(), interfaceSprite("property_sliderThumb.png"));
  m_pRotationSlider->setAnchorPoint({0, m_pRotationSlider->anchorPoint().y});
  m_pRotationSlider->setMinimumValue(0);
  m_pRotationSlider->setMaximumValue(360);
  m_pRotationSlider->setValue(0);
  // The target is added after setValue(0), so building the slider does not run its action.
  m_pRotationSlider->addTarget(this, &TransformBar::onRotationSliderChanged, scene::Control::kEventValueChanged);
  m_pRotationSlider->setTouchPriority(-12);
  addChild(m_pRotationSlider);

  m_pApplyButton = barButton("transform_apply.png");
  m_pApplyButton->addTarget(this, &TransformBar::onApply, scene::Control::kEventTouchUpInside);
  addChild(m_pApplyButton);
  m_pCancelButton = barButton("transform_cancel.png");
  m_pCancelButton->addTarget(this, &TransformBar::onCancel, scene::Control::kEventTouchUpInside);
  addChild(m_pCancelButton);
}

void TransformBar::setContentSize(scene::Size size) {
  CIBar::setContentSize(size);
  const float h = size.height, S = getSeparatorX(), y = h * 0.5f + 1;
  // m_pIcon is the first control build makes, so it marks the bar as built.
  if (!m_pIcon) build(h);
  m_pIcon->setPosition(wholePoint(S * 0.5f, y));
  if (m_pLabel) m_pLabel->setPosition(wholePoint(S + 11, y));
  m_pRotationEditBox->setPreferredSize({115, h * 3 / 5});
  m_pRotationEditBox->setPosition(wholePoint(S + 100, y));
  m_pRotationSlider->setPosition(wholePoint(S + 240, y));
  m_pApplyButton->setPosition(wholePoint(S + 700, y));
  m_pCancelButton->setPosition(wholePoint(S + 740, y));
}

void TransformBar::setVisible(bool visible) {
  CIBar::setVisible(visible);
  // The box's text field is a window of the host: it does not follow its parent by itself.
  if (m_pRotationEditBox) m_pRotationEditBox->setVisible(visible);
}

void TransformBar::showAngle() {
  if (!m_pRotationEditBox || !m_pRotationSlider) return;
  char text[32];
  // Example: a slider value of 12.345 shows as "12.3".
  std::snprintf(text, sizeof text, "%.1f", double(m_pRotationSlider->value()));
  m_pRotationEditBox->setText(text);
}

void TransformBar::onRotationSliderChanged(scene::Ref*, unsigned) {
  // While the box drives the slider, the box keeps what the user typed and rotates itself.
  if (m_bEditing || !m_pRotationSlider) return;
  // Otherwise the box follows the slider, and the quad takes the slider's angle.
  showAngle();
  if (m_pDrawView) m_pDrawView->rotateTransform(m_pRotationSlider->value(), false);
}

void TransformBar::onApply(scene::Ref*) {
  if (!m_pDrawView) return;
  // The pending transform is applied first. The flag is then cleared and transform mode is
  // switched on again on the view.
  m_pDrawView->applyTransform();
  m_bTransformOn = false;
  m_pDrawView->setTransformMode(true);
}

void TransformBar::onCancel(scene::Ref*) {
  if (!m_pDrawView) return;
  // Switched off and straight back on, without applyTransform.
  m_pDrawView->setTransformMode(false);
  m_pDrawView->setTransformMode(true);
}

void TransformBar::onToggleTransform(scene::Ref* sender) {
  m_bTransformOn = !m_bTransformOn;
  // The sender's selected state mirrors the flag only when the sender is a Control.
  if (auto* button = dynamic_cast<scene::Control*>(sender)) button->setSelected(m_bTransformOn);
  if (m_pDrawView) m_pDrawView->setTransformMode(m_bTransformOn);
}

void TransformBar::onSetTransformBar(scene::Ref*) {
  // Setting the slider runs its action, which rewrites the box as "0.0" and turns the quad back to
  // 0 when a view is set.
  if (m_pRotationSlider) m_pRotationSlider->setValue(0);
}

void TransformBar::editBoxEditingDidBegin(scene::EditBox* box) {
  scene::log("editBox %p DidBegin !", static_cast<void*>(box));
}

// Replaces the typed text with the slider's value: typing 400 leaves "360.0" in the box while the
// quad keeps 400, and "abc" leaves "0.0".
void TransformBar::editBoxEditingDidEnd(scene::EditBox*) { showAngle(); }

void TransformBar::editBoxTextChanged(scene::EditBox*, const std::string& text) {
  // Called on every change of the text. m_bEditing is set only around setValue, so the slider's
  // action, which runs inside setValue, leaves both the box's text and the quad alone.
  const float value = parseAngle(text);
  m_bEditing = true;
  if (m_pRotationSlider) m_pRotationSlider->setValue(value);
  m_bEditing = false;
  // The quad takes the typed angle; the slider shows it clamped to 0-360.
  if (m_pDrawView) m_pDrawView->rotateTransform(value, false);
}

void TransformBar::editBoxReturn(scene::EditBox* box) {
  scene::log("editBox %p was returned !", static_cast<void*>(box));
}

}  // namespace tools
