// The main view's tool states, its floating and pop-up panels, the colour relay, the wheel router
// and the text insertion marker. Every operation on a member does nothing while it is null; the
// program leaves them all null.

#include "BackgroundPanel.h"
#include "Blink.h"
#include "Bridges.h"
#include "ColorPanel.h"
#include "Dictionary.h"
#include "Director.h"
#include "DrawView.h"
#include "Float.h"
#include "InterfaceImages.h"
#include "LayerPanel.h"
#include "MainView.h"
#include "RepeatForever.h"
#include "Sprite.h"
#include "ToolPanel.h"

namespace {

MainView::ToolBuilder& toolBuilder() {
  static MainView::ToolBuilder builder;
  return builder;
}

// Property bars by tag, in the order they are taken down.
constexpr int kBarTags[] = {208, 207, 201, 202, 203, 204, 205, 206};
constexpr int kTransformBarTag = 207;

bool contains(const tools::CIPanel* panel, scene::Point p) {
  const scene::Point at = panel->position();
  const scene::Size size = panel->contentSize();
  return scene::Rect(at.x, at.y, size.width, size.height).contains(p);
}

template <class T>
void keep(T*& member, T* value) {
  if (value) value->retain();
  if (member) member->release();
  member = value;
}

}  // namespace

void MainView::setToolBuilder(ToolBuilder builder) { toolBuilder() = std::move(builder); }

void MainView::runToolBuilder() {
  if (toolBuilder()) toolBuilder()(*this);
}

void MainView::setToolPanel(tools::ToolPanel* panel) { keep(m_pToolPanel, panel); }
void MainView::setColorPanel(tools::ColorPanel* panel) { keep(m_pColorPanel, panel); }
void MainView::setLayerPanel(tools::LayerPanel* panel) { keep(m_pLayerPanel, panel); }
void MainView::setBackgroundPanel(tools::BackgroundPanel* panel) { keep(m_pBackgroundPanel, panel); }

void MainView::releaseToolMembers() {
  setToolPanel(nullptr);
  setColorPanel(nullptr);
  setLayerPanel(nullptr);
  setBackgroundPanel(nullptr);
  m_mapOpenPanel.clear();
}

// ---- tool states ---------------------------------------------------------------------------------

void MainView::switchState(int state, const char* name) {
  if (!m_pDrawView) return;
  m_pDrawView->setState(state);
  postSetSketoraState(name);
}

void MainView::onStateSelection(scene::Ref*) {
  if (!m_pDrawView) return;
  hidePropertyBars();
  switchState(DrawView::kSketoraStateSelection, "kSketoraStateSelection");
}

void MainView::onStateLayerPos(scene::Ref*) { switchState(DrawView::kSketoraStateLayerPos, "kSketoraStateLayerPos"); }

void MainView::onStateTransformLayer(scene::Ref*) {
  switchState(DrawView::kSketoraStateTransform, "kSketoraStateTransform");
}

// The brush and eraser bars, which would apply their brush between the two steps, come later.
void MainView::onStateDraw(scene::Ref*) { switchState(DrawView::kSketoraStateDraw, "kSketoraStateDraw"); }
void MainView::onStateEraser(scene::Ref*) { switchState(DrawView::kSketoraStateEraser, "kSketoraStateEraser"); }
void MainView::onStateText(scene::Ref*) { switchState(DrawView::kSketoraStateText, "kSketoraStateText"); }

void MainView::onStateCanvasZoom(scene::Ref*) {
  switchState(DrawView::kSketoraStateCanvasZoom, "kSketoraStateCanvasZoom");
}

void MainView::onStateLayerZoom(scene::Ref*) {
  switchState(DrawView::kSketoraStateLayerZoom, "kSketoraStateLayerZoom");
}

void MainView::onStatePickColor(scene::Ref*) {
  if (!m_pDrawView) return;
  m_pDrawView->setState(DrawView::kSketoraStatePickColor);
  hidePropertyBars();
  postSetSketoraState("kSketoraStatePickColor");
}

void MainView::onStateImage(scene::Ref*) { switchState(DrawView::kSketoraStateImage, "kSketoraStateImage"); }

// ---- property bars -------------------------------------------------------------------------------

// Bars are taken down without clean-up: they keep their state for the next time.
void MainView::hidePropertyBars() {
  for (int tag : kBarTags) {
    scene::Node* bar = childByTag(tag);
    if (!bar) continue;
    bar->retain();
    removeChild(bar, false);
    if (tag == kTransformBarTag) bar->setVisible(false);
    bar->release();
  }
}

void MainView::showPropertyBar(bool shown) {
  m_bPropertyBarShown = shown;
  if (!shown) {
    hidePropertyBars();
    postRemoveMouseTrackingArea("PropertyBar");
    return;
  }
  // No bar exists yet to show for the current state.
  const scene::Size visible = scene::Director::shared().visibleSize();
  postAddMouseTrackingArea("PropertyBar", 0, visible.height - 50, visible.width, 50);
}

// ---- floating panels -----------------------------------------------------------------------------

void MainView::showToolPanel(bool shown) {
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
  if (shown) {
    m_mapOpenPanel["LayerPanel"] = m_pLayerPanel;
  } else {
    m_mapOpenPanel.erase("LayerPanel");
  }
}

void MainView::panelClosed(tools::CIPanel* panel) {
  if (!panel) return;
  // The favourite-brush selector, which slides out instead, comes with the brush bar.
  panel->show(false);
  if (panel == m_pBackgroundPanel) m_mapOpenPanel.erase("BackgroundPanel");
  if (panel == m_pToolPanel) {
    m_bToolPanelShown = false;
    postClosePanel(0);
  } else if (panel == m_pColorPanel) {
    m_bColorPanelShown = false;
    postClosePanel(1);
  } else if (panel == m_pLayerPanel) {
    m_mapOpenPanel.erase("LayerPanel");
    m_bLayerPanelShown = false;
    postClosePanel(2);
  }
}

void MainView::panelDone(tools::CIPanel* panel) {
  if (panel && panel == m_pBackgroundPanel) panelClosed(panel);
}

// ---- pop-up panels -------------------------------------------------------------------------------

void MainView::onBackgroundPanelOpen(scene::Ref*) {
  if (!m_pBackgroundPanel) return;
  m_pBackgroundPanel->show(true);
  m_mapOpenPanel["BackgroundPanel"] = m_pBackgroundPanel;
}

void MainView::onBackgroundPanelDone(scene::Ref* panel) { panelDone(dynamic_cast<tools::CIPanel*>(panel)); }

// The other pop-ups (text panels, filter list, brush selector) come with their members.
void MainView::onPopUpPanelDisappear(scene::Ref*) {
  scene::Node* background = childByTag(kTagBackgroundPanel);
  if (background && background->isVisible()) {
    if (auto* panel = dynamic_cast<tools::CIPanel*>(background)) panel->show(false);
    m_mapOpenPanel.erase("BackgroundPanel");
  }
}

// ---- colour --------------------------------------------------------------------------------------

void MainView::onColorPickerValueChanged(scene::Ref*) {
  if (!m_pColorPanel || !m_pDrawView) return;
  int red = 0, green = 0, blue = 0;
  m_pColorPanel->getColor(&red, &green, &blue);
  m_pDrawView->setColor(red, green, blue);
}

void MainView::setColorPanelColor(int red, int green, int blue) {
  if (m_pColorPanel) m_pColorPanel->setColor(red, green, blue);
}

// ---- tools ---------------------------------------------------------------------------------------

void MainView::selectSelectionTool() {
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

// ---- wheel ---------------------------------------------------------------------------------------

// Over an open layer or background panel the wheel scrolls it. The zoom bar's share comes with
// the zoom bar.
void MainView::onScrollWheel(scene::Ref* object) {
  auto* wheel = dynamic_cast<scene::Dictionary*>(object);
  if (!wheel) return;
  const auto number = [wheel](const char* key) {
    const auto* value = wheel->get<scene::Float>(key);
    return value ? value->value() : 0.0f;
  };
  const scene::Point p{number("MousePositionX"), number("MousePositionY")};
  const float dx = number("WheelDeltaX"), dy = number("WheelDeltaY");
  if (m_mapOpenPanel.count("LayerPanel") && m_pLayerPanel && contains(m_pLayerPanel, p)) {
    m_pLayerPanel->scrollByWheel(dx, dy);
    return;
  }
  if (m_mapOpenPanel.count("BackgroundPanel") && m_pBackgroundPanel && contains(m_pBackgroundPanel, p)) {
    m_pBackgroundPanel->scrollByWheel(dx, dy);
  }
}

// ---- text insertion marker -----------------------------------------------------------------------

scene::Node* MainView::textSpacingMarker() const { return childByTag(kTagTextSpacingMarker); }

void MainView::removeTextSpacingMarker() {
  if (scene::Node* marker = childByTag(kTagTextSpacingMarker)) removeChild(marker, true);
  m_pTextSpacingMarker = nullptr;
}

// The text bar's edit box, which takes the typing, comes with the text bar.
void MainView::showTextSpacingMarker(scene::Point point) {
  removeTextSpacingMarker();
  scene::Sprite* marker = tools::interfaceSprite("text_spacing.png");
  marker->setAnchorPoint({0, 0});
  marker->setPosition(point);
  addChild(marker, 0, kTagTextSpacingMarker);
  marker->runAction(scene::RepeatForever::create(scene::Blink::create(1.0f, 1)));
  m_pTextSpacingMarker = marker;
}
