#pragma once
// The text edge-and-line panel: the active text layer's text mode, "Line" (one line with an
// outline edge: edge and filled switches, edge scale and edge width) or "Wrap" (a block of
// wrapped lines: line width and line spacing), each mode's controls shown in the same place.
// Like the text bar it reads the whole format, changes one field and writes it back, and a push
// of the layer's state (and the 0.5 s after it) only updates the panel.
//
// The main view owns it, gives it tag 107 and a 240 × 200 size. Main thread only.

#include "CIPanel.h"
#include "ControlButton.h"
#include "DrawViewServices.h"

class TextAdvancedFeaturesPanel : public tools::CIPanel {
 public:
  enum Tag : int {
    kTagEdgeLabel = 201,
    kTagFilledLabel = 202,
    kTagEdgeScaleLabel = 203,
    kTagEdgeWidthLabel = 204,
    kTagEdgeScaleSlider = 207,
    kTagEdgeWidthSlider = 208,
    kTagLineWidthSlider = 209,
    kTagLineSpacingSlider = 210,
    kTagLineWidthLabel = 211,
    kTagLineSpacingLabel = 212,
    kTagEdgeSwitch = 215,
    kTagFilledSwitch = 216,
    kTagLineButton = 217,
    kTagWrapButton = 218,
  };
  static constexpr int kPanelTag = 107;

  static TextAdvancedFeaturesPanel* create();
  ~TextAdvancedFeaturesPanel() override;

  void setDrawView(tools::DrawViewServices* view) { m_drawView = view; }
  void setContentSize(scene::Size size) override;

  void selectTextMode(scene::Ref* button);
  void edgeSwitched(scene::Ref* control);
  void filledSwitched(scene::Ref* control);
  void edgeScaleChanged(scene::Ref* slider, unsigned event);
  void edgeWidthChanged(scene::Ref* slider, unsigned event);
  void lineChanged(scene::Ref* slider, unsigned event);
  // Observer of the layer's state.
  void setAdvanceDrawingFormat(scene::Ref* dictionary);
  void enableApply(float elapsed);

  bool isApplying() const { return m_apply; }
  bool isWrapMode() const;

 protected:
  TextAdvancedFeaturesPanel();

 private:
  void build(float height);
  template <class F>
  void writeField(bool commit, F&& change);

  bool m_apply = true;
  tools::DrawViewServices* m_drawView = nullptr;
  bool m_built = false;
};
