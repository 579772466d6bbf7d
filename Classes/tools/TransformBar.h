#pragma once
// The property bar of the transform tool: a rotation slider (0 to 360 degrees) with a number box,
// and Apply and Cancel for the active layer's pending transform, all through the document view's
// transform quad. The main view hands it the view and resets it on "notificationSetTransformBar".
// Hiding the bar hides the box's text field too. Main thread only.

#include "CIBar.h"
#include "ControlButton.h"
#include "ControlSlider.h"
#include "DrawViewServices.h"
#include "EditBox.h"
#include "EditBoxDelegate.h"
#include "Label.h"

namespace tools {

class TransformBar : public CIBar, public scene::EditBoxDelegate {
 public:
  static TransformBar* create();
  ~TransformBar() override;

  void setDrawView(DrawViewServices* view) { m_pDrawView = view; }
  // The controls are made on the first layout and placed on every one.
  void setContentSize(scene::Size size) override;
  void setVisible(bool visible) override;

  void onRotationSliderChanged(scene::Ref* sender, unsigned event);
  void onApply(scene::Ref* sender = nullptr);
  void onCancel(scene::Ref* sender = nullptr);
  void onToggleTransform(scene::Ref* sender);
  // Observer of "notificationSetTransformBar": the slider back to 0.
  void onSetTransformBar(scene::Ref* = nullptr);

  void editBoxEditingDidBegin(scene::EditBox* box) override;
  void editBoxEditingDidEnd(scene::EditBox* box) override;
  void editBoxTextChanged(scene::EditBox* box, const std::string& text) override;
  void editBoxReturn(scene::EditBox* box) override;

  // The box's text as a number, locale-free; 0 when it does not start with one.
  static float parseAngle(const std::string& text);

  bool isTransformOn() const { return m_bTransformOn; }
  scene::ControlSlider* rotationSlider() const { return m_pRotationSlider; }
  scene::EditBox* rotationEditBox() const { return m_pRotationEditBox; }
  scene::ControlButton* applyButton() const { return m_pApplyButton; }
  scene::ControlButton* cancelButton() const { return m_pCancelButton; }

 protected:
  TransformBar() = default;

 private:
  void build(float h);
  void showAngle();

  DrawViewServices* m_pDrawView = nullptr;
  bool m_bTransformOn = false;
  scene::ControlSlider* m_pRotationSlider = nullptr;
  scene::EditBox* m_pRotationEditBox = nullptr;
  scene::Sprite* m_pIcon = nullptr;
  scene::Label* m_pLabel = nullptr;
  scene::ControlButton* m_pApplyButton = nullptr;
  scene::ControlButton* m_pCancelButton = nullptr;
  // The slider is following the box: its action leaves the box's text alone.
  bool m_bEditing = false;
};

}  // namespace tools
