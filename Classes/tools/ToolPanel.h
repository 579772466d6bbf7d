#pragma once
// The tool panel: one column of ten tool buttons. A press posts, on the scene bus, the name that
// shows the tool's property bar and the name that switches the document view's tool state; the
// select operations behave exactly like a press. The only state is which button is highlighted:
// the current tool. Playback posts its own names and changes no highlight.

#include <array>

#include "CIPanel.h"
#include "ControlButton.h"
#include "Sprite.h"

namespace tools {

class ToolPanel : public CIPanel {
 public:
  enum Button : int {
    kSelection,
    kMoveLayer,
    kTransformLayer,
    kBrushPainting,
    kEraser,
    kPickColor,
    kText,
    kEffect,
    kZoomPan,
    kPlayback,
    kButtonCount
  };

  static ToolPanel* create();
  ~ToolPanel() override;

  // The panel's own layout, then the column; the controls are made on the first layout only.
  void setContentSize(scene::Size size) override;

  void selectSelectionTool();
  void selectBrushTool();
  void selectEraserTool();
  void selectTextTool();
  void selectEffectTool();
  void selectPickColorTool();
  void selectZoomTool();
  void selectPlaybackTool();
  // Only "notificationStateLayerZoom": no button belongs to it.
  void selectLayerZoomTool();

  scene::ControlButton* button(Button which) const { return m_buttons[std::size_t(which)]; }
  scene::Sprite* lowerSeparator() const { return m_lowerSeparator; }
  scene::Sprite* upperSeparator() const { return m_upperSeparator; }

 protected:
  ToolPanel();

 private:
  void onButton(scene::Ref* sender);
  void press(Button which);

  std::array<scene::ControlButton*, kButtonCount> m_buttons{};
  scene::Sprite* m_lowerSeparator = nullptr;
  scene::Sprite* m_upperSeparator = nullptr;
};

}  // namespace tools
