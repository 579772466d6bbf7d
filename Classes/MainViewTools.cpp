// The main view's tool states, its floating panels, the colour relay and the text insertion
// marker; the property bars, the pop-ups and the wheel are in MainViewBars.cpp. Every operation
// on a member does nothing while it is null; the program leaves them all null.

#include "BackgroundPanel.h"
#include "Blink.h"
#include "Bridges.h"
#include "ColorPanel.h"
#include "DrawView.h"
#include "InterfaceImages.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "RepeatForever.h"
#include "Sprite.h"
#include "ToolPanel.h"

namespace {

// One builder shared by every MainView: a function-local static, made empty on first use.
MainView::ToolBuilder& toolBuilder() {
  static MainView::ToolBuilder builder;
  return builder;
}

// Retains the new value before releasing the old one, so passing the member's current pointer
// never drops its last reference in between. Null on either side is skipped.
template <class T>
void keep(T*& member, T* value) {
  if (value) value->retain();
  if (member) member->release();
  member = value;
}

}  // namespace

// Replaces any earlier builder; every later runToolBuilder() call, on any view, runs this one.
void MainView::setToolBuilder(ToolBuilder builder) { toolBuilder() = std::move(builder); }

void MainView::runToolBuilder() {
  // An empty builder does nothing. A set one receives this view and may fill its panels through
  // the setters below.
  if (toolBuilder()) toolBuilder()(*this);
}

void MainView::setToolPanel(tools::ToolPanel* panel) { keep(m_pToolPanel, panel); }
void MainView::setColorPanel(tools::ColorPanel* panel) { keep(m_pColorPanel, panel); }
void MainView::setLayerPanel(tools::LayerPanel* panel) { keep(m_pLayerPanel, panel); }
void MainView::setBackgroundPanel(tools::BackgroundPanel* panel) { keep(m_pBackgroundPanel, panel); }

// The four panels go before the bar and text members. The open-panel map is emptied last, so it
// names none of the panels just released.
void MainView::releaseToolMembers() {
  setToolPanel(nullptr);
  setColorPanel(nullptr);
  setLayerPanel(nullptr);
  setBackgroundPanel(nullptr);
  releaseBarMembers();
  releaseTextMembers();
  m_mapOpenPanel.clear();
}

// ---- tool states ---------------------------------------------------------------------------------

void MainView::switchState(int state, const char* name) {
  // With no draw view, neither is the state set nor the name posted, so the announcement never
  // differs from the view's state.
  if (!m_pDrawView) return;
  m_pDrawView->setState(state);
  postSetSketoraState(name);
}

void MainView::onStateSelection(scene::Ref*) {
  if (!m_pDrawView) return;
  // Selection hides the property bars before switching; the layer, transform, text, zoom and image
  // states leave them as they are.
  hidePropertyBars();
  switchState(DrawView::kSketoraStateSelection, "kSketoraStateSelection");
}

void MainView::onStateLayerPos(scene::Ref*) { switchState(DrawView::kSketoraStateLayerPos, "kSketoraStateLayerPos"); }

void MainView::onStateTransformLayer(scene::Ref*) {
  switchState(DrawView::kSketoraStateTransform, "kSketoraStateTransform");
}

void MainView::onStateText(scene::Ref*) { switchState(DrawView::kSketoraStateText, "kSketoraStateText"); }

void MainView::onStateCanvasZoom(scene::Ref*) {
  switchState(DrawView::kSketoraStateCanvasZoom, "kSketoraStateCanvasZoom");
}

void MainView::onStateLayerZoom(scene::Ref*) {
  switchState(DrawView::kSketoraStateLayerZoom, "kSketoraStateLayerZoom");
}

// Sets the state directly rather than through switchState, and hides the property bars between the
// set and the announcement.
void MainView::onStatePickColor(scene::Ref*) {
  if (!m_pDrawView) return;
  m_pDrawView->setState(DrawView::kSketoraStatePickColor);
  hidePropertyBars();
  postSetSketoraState("kSketoraStatePickColor");
}

void MainView::onStateImage(scene::Ref*) { switchState(DrawView::kSketoraStateImage, "kSketoraStateImage"); }

// ---- floating panels -----------------------------------------------------------------------------

void MainView::showToolPanel(bool shown) {
  // The shown flag changes only while the panel exists; with a null panel the flag keeps its last
  // value. The same holds for the colour and layer panels.
  if (!m_pToolPanel) return;
  m_bToolPanelShown = shown;
  m_pToolPanel->show(shown);
}

// Hiding goes through the panel, which also withdraws its tool tips.
void MainView::showColorPanel(bool shown) {
  if (!m_pColorPanel) return;
  m_bColorPanelShown = shown;
  m_pColorPanel->show(shown);
}

void MainView::showLayerPanel(bool shown) {
  if (!m_pLayerPanel) return;
  m_bLayerPanelShown = shown;
  m_pLayerPanel->show(shown);
  // The layer panel is in the map under its key only while shown: showing it twice overwrites the
  // same entry, and hiding it erases the entry.
  if (shown) {
    m_mapOpenPanel["LayerPanel"] = m_pLayerPanel;
  } else {
    m_mapOpenPanel.erase("LayerPanel");
  }
}

// ---- pop-up panels -------------------------------------------------------------------------------

void MainView::onBackgroundPanelOpen(scene::Ref*) {
  if (!m_pBackgroundPanel) return;
  m_pBackgroundPanel->show(true);
  m_mapOpenPanel["BackgroundPanel"] = m_pBackgroundPanel;
}

// A sender that is not a CIPanel reaches panelDone as null.
void MainView::onBackgroundPanelDone(scene::Ref* panel) { panelDone(dynamic_cast<tools::CIPanel*>(panel)); }

// ---- colour --------------------------------------------------------------------------------------

void MainView::onColorPickerValueChanged(scene::Ref*) {
  if (!m_pColorPanel || !m_pDrawView) return;
  // The components start at zero and go to the draw view just as the panel reports them.
  int red = 0, green = 0, blue = 0;
  m_pColorPanel->getColor(&red, &green, &blue);
  m_pDrawView->setColor(red, green, blue);
}

void MainView::setColorPanelColor(int red, int green, int blue) {
  if (m_pColorPanel) m_pColorPanel->setColor(red, green, blue);
}

// ---- tools ---------------------------------------------------------------------------------------

void MainView::selectSelectionTool() {
  // Each select method forwards to the tool panel's method of the same name and does nothing
  // without a panel.
  if (m_pToolPanel) m_pToolPanel->selectSelectionTool();
}
void MainView::selectBrushTool() {
  if (m_pToolPanel) m_pToolPanel->selectBrushTool();
}
void MainView::selectEraserTool() {
  if (m_pToolPanel) m_pToolPanel->selectEraserTool();
}
void MainView::selectTextTool() {
  if (m_pToolPanel) m_pToolPanel->selectTextTool();
}
void MainView::selectEffectTool() {
  if (m_pToolPanel) m_pToolPanel->selectEffectTool();
}
void MainView::selectPlaybackTool() {
  if (m_pToolPanel) m_pToolPanel->selectPlaybackTool();
}
void MainView::selectPickColorTool() {
  if (m_pToolPanel) m_pToolPanel->selectPickColorTool();
}
void MainView::selectZoomTool() {
  if (m_pToolPanel) m_pToolPanel->selectZoomTool();
}

// ---- text insertion marker -----------------------------------------------------------------------

scene::Node* MainView::textSpacingMarker() const { return childByTag(kTagTextSpacingMarker); }

void MainView::removeTextSpacingMarker() {
  // The marker is found by tag, not through m_pTextSpacingMarker, so whatever sits under that tag
  // goes even when the member was already cleared. The member is reset in either case.
  if (scene::Node* marker = childByTag(kTagTextSpacingMarker)) removeChild(marker, true);
  m_pTextSpacingMarker = nullptr;
}

// Typing goes to the text bar's edit box, opened at once.
void MainView::showTextSpacingMarker(scene::Point point) {
  // At most one marker: any earlier one is removed before the new one is added.
  removeTextSpacingMarker();
  scene::Sprite* marker = tools::interfaceSprite("text_spacing.png");
  // The anchor puts the sprite's origin corner at the given point, not its centre.
  marker->setAnchorPoint({0, 0});
  marker->setPosition(point);
  addChild(marker, 0, kTagTextSpacingMarker);
  // One blink per second, repeated for as long as the marker stays.
  marker->runAction(scene::RepeatForever::create(scene::Blink::create(1.0f, 1)));
  // Not retained: the view's children hold the marker, and removeTextSpacingMarker() clears this
  // pointer when it takes the marker away.
  m_pTextSpacingMarker = marker;
  openTextEditBox();
}
