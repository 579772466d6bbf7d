#pragma once
// The property bar of the move-layer tool: an Auto Selection toggle (a touch on the canvas picks
// the layer under it) and a Layer Alpha slider for the active layer's opacity. A drag previews
// the opacity and its release commits it once. The main view hands it the document view and
// calls onSetLayerAlpha on "notificationLayerPosSetLayerAlpha". Main thread only.

#include "CCMyControlSlider.h"
#include "CIBar.h"
#include "ControlButton.h"
#include "DrawViewServices.h"
#include "Label.h"

namespace tools {

class LayerPosBar : public CIBar {
 public:
  static LayerPosBar* create();
  ~LayerPosBar() override;

  void setDrawView(DrawViewServices* view) { m_pDrawView = view; }
  // The controls are made on the first layout and placed on every one.
  void setContentSize(scene::Size size) override;

  void onAutoSelectionButton(scene::Ref* sender);
  void onAlphaSliderChanged(scene::Ref* sender, unsigned event);
  // Reads the active layer's alpha from the document view; none (negative) leaves the slider.
  void onSetLayerAlpha(scene::Ref* = nullptr);

  bool isAutoSelection() const { return m_bAutoSelection; }
  CCMyControlSlider* alphaSlider() const { return m_pAlphaSlider; }
  scene::ControlButton* autoSelectionButton() const { return m_pAutoSelectionButton; }

 protected:
  LayerPosBar() = default;

 private:
  void build();

  DrawViewServices* m_pDrawView = nullptr;
  CCMyControlSlider* m_pAlphaSlider = nullptr;
  scene::ControlButton* m_pAutoSelectionButton = nullptr;
  bool m_bAutoSelection = false;
  scene::Sprite* m_pIcon = nullptr;
  scene::Label* m_pAutoLabel = nullptr;
  scene::Label* m_pAlphaLabel = nullptr;
};

}  // namespace tools
