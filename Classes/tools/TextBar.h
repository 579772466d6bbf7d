#pragma once
// The text tool's property bar: the active text layer's text in an edit box, its alignment, font,
// font and edge colours, relief style and character spacing, and the buttons that open the two
// text panels. A change the user makes reads the layer's drawing format through the document
// view, changes one field and writes the record back. The document view pushes the layer's state
// in; while a push is being applied, and for 0.5 s after the latest one, the controls only update
// the bar. Colours chosen in the system panel are always written.
//
// The bar owns the colour and font panel wrappers (each press replaces its wrapper). The main
// view owns the bar, gives it tag 203 and registers its observers. Main thread only.

#include <memory>
#include <string>

#include "CIBar.h"
#include "ControlButton.h"
#include "DrawViewServices.h"
#include "EditBox.h"
#include "EditBoxDelegate.h"
#include "Label.h"

namespace tools {
class MyColorPanelMac;
class MyFontPanelMac;
}  // namespace tools

class TextBar : public tools::CIBar, public scene::EditBoxDelegate {
 public:
  enum Tag : int {
    kTagEditBox = 201,
    kTagSpacingLabel = 202,
    kTagSpacingSlider = 206,
    kTagReliefPlain = 207,
    kTagRelief = 208,
    kTagAlignLeft = 300,
    kTagAlignCentre = 301,
    kTagAlignRight = 302,
    kTagFontColor = 551,
    kTagEdgeColor = 552,
  };
  // Its tag among the main view's children.
  static constexpr int kBarTag = 203;

  static TextBar* create();
  ~TextBar() override;

  void setDrawView(tools::DrawViewServices* view) { m_drawView = view; }
  // The bar and its edit box's field together.
  void setBarVisible(bool visible);
  // Builds the controls for the bar's height once; later calls only resize the background.
  void setContentSize(scene::Size size) override;

  // Control actions.
  void showFontPanel(scene::Ref* sender);
  void showColorPanel(scene::Ref* sender);
  void openAdvancedFeaturesPanel(scene::Ref* sender);
  void openPointBezierPathPanel(scene::Ref* sender);
  void selectAlignment(scene::Ref* button);
  void toggleRelief(scene::Ref* button);
  void spacingChanged(scene::Ref* slider, unsigned event);

  // Observers: a colour dictionary ("red", "green", "blue", "alpha"); a string; the layer's format.
  void fontColorChanged(scene::Ref* dictionary);
  void edgeColorChanged(scene::Ref* dictionary);
  void setEditBoxText(scene::Ref* text);
  void setGeneralDrawingFormat(scene::Ref* dictionary);
  void enableApply(float elapsed);

  // Edit box delegate.
  void editBoxEditingDidBegin(scene::EditBox* box) override;
  void editBoxEditingDidEnd(scene::EditBox* box) override;
  void editBoxTextChanged(scene::EditBox* box, const std::string& text) override;
  void editBoxReturn(scene::EditBox* box) override;

  bool isApplying() const { return m_apply; }
  scene::EditBox* editBox() const;
  bool hasFontPanel() const { return m_fontPanel != nullptr; }
  bool hasColorPanel() const { return m_colorPanel != nullptr; }

 protected:
  TextBar() = default;

 private:
  void build(float height);
  scene::ControlButton* button(int tag) const;
  // Reads the active layer's format, lets `change` set a field and writes it back.
  template <class F>
  void writeField(bool commit, F&& change);
  void applyColor(scene::Ref* dictionary, int buttonTag);

  tools::DrawViewServices* m_drawView = nullptr;
  std::unique_ptr<tools::MyFontPanelMac> m_fontPanel;
  std::unique_ptr<tools::MyColorPanelMac> m_colorPanel;
  bool m_apply = true;
  bool m_built = false;
};
