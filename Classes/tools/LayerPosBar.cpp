/*
 * Builds the move tool's bar the first time it is laid out, places its controls on every layout,
 * and turns them into calls on the document view. The toggle flips the bar's own flag and passes
 * it on. The slider maps its 0 to 1 value to an alpha of 0 to 255 and tells a preview from a
 * commit by the event that fired. onSetLayerAlpha goes the other way, from the view's alpha to the
 * slider.
 */
#include "LayerPosBar.h"

#include "BarControls.h"
#include "InterfaceImages.h"

namespace tools {

// A failed init releases the bar and gives null; otherwise the caller gets it autoreleased.
LayerPosBar* LayerPosBar::create() {
  auto* bar = new LayerPosBar;
  if (!bar->init()) {
    bar->release();
    return nullptr;
  }
  return scene::autoreleased(bar);
}

LayerPosBar::~LayerPosBar() { removeAllChildren(true); }

void LayerPosBar::build() {
  m_pIcon = interfaceSprite("tool_move.png");
  addChild(m_pIcon);
  // barLabel can give null (the code checks for it), and the bar then goes without this label. An
  // anchor x of 0 puts the label's left edge at its position.
  m_pAutoLabel = barLabel("Auto Selection", "Arial-BoldMT", 12);
  if (m_pAutoLabel) {
    m_pAutoLabel->setAnchorPoint({0, m_pAutoLabel->anchorPoint().y});
    addChild(m_pAutoLabel);
  }
  m_pAutoSelectionButton = scene::ControlButton::create(interfaceScale9("text_relief1.png"));
  m_pAutoSelectionButton->setBackgroundSpriteForState(interfaceScale9("text_relief2.png"),
                                                      scene::Control::kStateHighlighted);
  // Left-anchored like the label, so the button's left edge starts at S + 100.
  m_pAutoSelectionButton->setAnchorPoint({0, m_pAutoSelectionButton->anchorPoint().y});
  m_pAutoSelectionButton->setTouchPriority(-10);
  m_pAutoSelectionButton->addTarget(this, &LayerPosBar::onAutoSelectionButton, scene::Control::kEventTouchUpInside);
  addChild(m_pAutoSelectionButton);
  m_pAlphaLabel = barLabel("Layer Alpha", "Arial", 12);
  if (m_pAlphaLabel) addChild(m_pAlphaLabel);
  // The 0 to 1 range set next is what onAlphaSliderChanged scales by 255.
  m_pAlphaSlider = CCMyControlSlider::create(wideSliderTrack(), wideSliderTrack(), interfaceSprite("property_sliderThumb.png"));
  m_pAlphaSlider->setMinimumValue(0);
  m_pAlphaSlider->setMaximumValue(1);
  // A value change gives a preview; release inside or outside the slider gives the commit.
  m_pAlphaSlider->addTarget(this, &LayerPosBar::onAlphaSliderChanged,
                            scene::Control::kEventValueChanged | scene::Control::kEventTouchUpInside |
                                scene::Control::kEventTouchUpOutside);
  m_pAlphaSlider->setTouchPriority(-12);
  addChild(m_pAlphaSlider);
}

void LayerPosBar::setContentSize(scene::Size size) {
  CIBar::setContentSize(size);
  // Every control sits on one line a pixel above the middle, at a fixed offset from the separator.
  // With S = 60: icon at 30, label at 71, button at 160, alpha label at 310, slider at 480.
  const float h = size.height, S = getSeparatorX(), y = h * 0.5f + 1;
  // build sets m_pIcon, so it runs only on the first layout.
  if (!m_pIcon) build();
  m_pIcon->setPosition(wholePoint(S * 0.5f, y));
  if (m_pAutoLabel) m_pAutoLabel->setPosition(wholePoint(S + 11, y));
  m_pAutoSelectionButton->setPosition(wholePoint(S + 100, y));
  if (m_pAlphaLabel) m_pAlphaLabel->setPosition(wholePoint(S + 250, y));
  m_pAlphaSlider->setPosition(wholePoint(S + 420, y));
}

void LayerPosBar::onAutoSelectionButton(scene::Ref* sender) {
  // The flag flips even with no document view; the view simply hears nothing then.
  m_bAutoSelection = !m_bAutoSelection;
  if (auto* button = dynamic_cast<scene::Control*>(sender)) button->setSelected(m_bAutoSelection);
  if (m_pDrawView) m_pDrawView->setAutoSelection(m_bAutoSelection);
}

void LayerPosBar::onAlphaSliderChanged(scene::Ref* sender, unsigned event) {
  auto* slider = dynamic_cast<scene::ControlSlider*>(sender);
  if (!slider || !m_pDrawView) return;
  // A release commits; any other event besides a value change is ignored.
  const bool commit = event == scene::Control::kEventTouchUpInside || event == scene::Control::kEventTouchUpOutside;
  if (!commit && event != scene::Control::kEventValueChanged) return;
  // The cast truncates: 1.0 gives 255 and 0.5 gives 127.
  const int alpha = static_cast<int>(slider->value() * 255.0);
  m_pDrawView->setLayerAlpha(alpha, commit);
}

void LayerPosBar::onSetLayerAlpha(scene::Ref*) {
  if (!m_pDrawView || !m_pAlphaSlider) return;
  const int alpha = m_pDrawView->getLayerAlpha();
  if (alpha < 0) return;
  // For example, an alpha of 128 puts the slider at about 0.502.
  m_pAlphaSlider->setValue(float(alpha) / 255);
}

}  // namespace tools
