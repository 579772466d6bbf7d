#pragma once
// The text-on-path panel: the four control points of the cubic path the active text layer lays
// its text along, as fifteen preset shapes and one slider per coordinate. Sliders work in window
// points and the format in canvas pixels; the two conversions, through the document view's view
// rectangle, are each other's inverse (window y up, canvas y down). A preset is always written;
// a push of the layer's points (and the 0.5 s after it) moves the sliders without writing.
//
// The main view owns it, gives it tag 106 and a 480 × 300 size. Main thread only.

#include "CIPanel.h"
#include "DrawViewServices.h"
#include "Geometry.h"

namespace scene {
class Dictionary;
}

class PointBezierPathPanel : public tools::CIPanel {
 public:
  static constexpr int kPanelTag = 106;
  // Sliders 101 to 108 and labels 201 to 208, p[0].x first; presets are tags 1 to 15.
  static constexpr int kFirstSliderTag = 101;
  static constexpr int kFirstLabelTag = 201;
  static constexpr int kPresetCount = 15;
  // Action tag of the running (delay, enableApply) sequence.
  static constexpr int kApplyActionTag = 0x7E57;

  static PointBezierPathPanel* create();
  ~PointBezierPathPanel() override;

  void setDrawView(tools::DrawViewServices* view) { m_drawView = view; }
  void setContentSize(scene::Size size) override;

  void selectPreset(scene::Ref* button);
  void pointChanged(scene::Ref* slider, unsigned event);
  // Observer of the layer's points: eight floats in window points.
  void setPoints(scene::Ref* dictionary);
  void enableApply();

  // The conversions between canvas pixels and window points, with the view rectangle now.
  scene::Point canvasToWindow(scene::Point canvas) const;
  float windowToCanvasX(float v) const;
  float windowToCanvasY(float v) const;
  // The dictionary of the eight keys for four canvas points.
  scene::Dictionary* windowPoints(const scene::Point (&canvas)[4]) const;

  bool isApplying() const { return m_apply; }

 protected:
  PointBezierPathPanel();

 private:
  void build(float height);

  bool m_apply = true;
  tools::DrawViewServices* m_drawView = nullptr;
  bool m_built = false;
};
