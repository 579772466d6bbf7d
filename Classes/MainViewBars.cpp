// The main view's property bars (one at a time, at z 1), the pop-up panels that a touch on the
// document view takes down, the favourite-brush selector's slide in and out, and the wheel.
// Every operation on a member does nothing while it is null.
//
// Bars are found among the children by tag, so a bar this file does not name (the text bar 203,
// the playback bar 205) is taken down all the same; what such a bar needs besides is marked at
// its place below.

#include "AddBrushPanel.h"
#include "BackgroundPanel.h"
#include "Bridges.h"
#include "BrushesBar.h"
#include "CallFunc.h"
#include "ColorPanel.h"
#include "Dictionary.h"
#include "Director.h"
#include "DrawView.h"
#include "EraserBar.h"
#include "Float.h"
#include "ImageFiltersBar.h"
#include "ImageFiltersNamePanel.h"
#include "LayerPanel.h"
#include "LayerPosBar.h"
#include "MainView.h"
#include "MainViewMember.h"
#include "MoveTo.h"
#include "Sequence.h"
#include "ToolPanel.h"
#include "TransformBar.h"
#include "ZoomBar.h"

namespace {

enum BarTag : int {
  kTagBrushesBar = 201,
  kTagZoomBar = 202,
  kTagTextBar = 203,
  kTagEraserBar = 204,
  kTagPlayBar = 205,
  kTagImageFiltersBar = 206,
  kTagTransformBar = 207,
  kTagLayerPosBar = 208,
  kTagImageFiltersNamePanel = 108,
};

// Property bars by tag, in the order they are taken down.
constexpr int kBarTags[] = {kTagLayerPosBar, kTagTransformBar, kTagBrushesBar, kTagZoomBar,
                            kTagTextBar,     kTagEraserBar,    kTagPlayBar,    kTagImageFiltersBar};

// The selector: its size, where it rests below the bar strip, and its slide.
constexpr float kSelectorWidth = 300, kSelectorHeight = 480, kSelectorX = 400, kBarStrip = 50;
constexpr float kSlideSeconds = 0.5f;
constexpr int kSlideActionTag = 0x4106;

bool contains(const tools::CIPanel* panel, scene::Point p) {
  const scene::Point at = panel->position();
  const scene::Size size = panel->contentSize();
  return scene::Rect(at.x, at.y, size.width, size.height).contains(p);
}

bool isShownChild(const scene::Node& parent, int tag) {
  const scene::Node* child = parent.childByTag(tag);
  return child && child->isVisible();
}

}  // namespace

// ---- members -------------------------------------------------------------------------------------

void MainView::setZoomBar(tools::ZoomBar* bar) { keepMainViewMember(m_pZoomBar, bar, kTagZoomBar); }

void MainView::setTransformBar(tools::TransformBar* bar) {
  keepMainViewMember(m_pTransformBar, bar, kTagTransformBar);
  if (bar) bar->setDrawView(m_pDrawView);
}

void MainView::setLayerPosBar(tools::LayerPosBar* bar) {
  keepMainViewMember(m_pLayerPosBar, bar, kTagLayerPosBar);
  if (bar) bar->setDrawView(m_pDrawView);
}

void MainView::setImageFiltersBar(tools::ImageFiltersBar* bar) {
  keepMainViewMember(m_pImageFiltersBar, bar, kTagImageFiltersBar);
  if (bar) bar->setDrawView(m_pDrawView);
}

void MainView::setImageFiltersNamePanel(tools::ImageFiltersNamePanel* panel) {
  keepMainViewMember(m_pImageFiltersNamePanel, panel, kTagImageFiltersNamePanel);
  if (panel) panel->setDrawView(m_pDrawView);
}

void MainView::setBrushesBar(tools::BrushesBar* bar) {
  keepMainViewMember(m_pBrushesBar, bar, kTagBrushesBar);
  if (bar) bar->setBrushDelegate(m_pDrawView);
}

void MainView::setEraserBar(tools::EraserBar* bar) {
  keepMainViewMember(m_pEraserBar, bar, kTagEraserBar);
  if (bar) bar->setBrushDelegate(m_pDrawView);
}

void MainView::releaseBarMembers() {
  setZoomBar(nullptr);
  setTransformBar(nullptr);
  setLayerPosBar(nullptr);
  setImageFiltersBar(nullptr);
  setImageFiltersNamePanel(nullptr);
  setBrushesBar(nullptr);
  setEraserBar(nullptr);
  if (m_pAddBrushPanel) {
    m_pAddBrushPanel->stopAllActions();
    m_pAddBrushPanel->setDelegate(nullptr);
    m_pAddBrushPanel->release();
    m_pAddBrushPanel = nullptr;
  }
}

// ---- tool states that apply a brush --------------------------------------------------------------

void MainView::onStateDraw(scene::Ref*) {
  if (!m_pDrawView) return;
  m_pDrawView->setState(DrawView::kSketoraStateDraw);
  if (m_pBrushesBar) m_pBrushesBar->applySelectedBrush();
  postSetSketoraState("kSketoraStateDraw");
}

void MainView::onStateEraser(scene::Ref*) {
  if (!m_pDrawView) return;
  m_pDrawView->setState(DrawView::kSketoraStateEraser);
  if (m_pEraserBar) m_pEraserBar->applySelectedEraser();
  postSetSketoraState("kSketoraStateEraser");
}

// ---- property bars -------------------------------------------------------------------------------

// Bars are taken down without clean-up: they keep their state for the next time.
void MainView::hidePropertyBars() {
  for (int tag : kBarTags) {
    scene::Node* bar = childByTag(tag);
    if (!bar) continue;
    bar->retain();
    // The text bar hides its own text field here, before it leaves.
    if (tag == kTagTextBar) hideTextBarField();
    removeChild(bar, false);
    if (tag == kTagTransformBar) bar->setVisible(false);
    bar->release();
  }
}

void MainView::showBar(scene::Node* bar) {
  if (!m_bPropertyBarShown || !bar) return;
  hidePropertyBars();
  addChild(bar, 1);
  if (bar == static_cast<scene::Node*>(m_pTransformBar)) bar->setVisible(true);
}

void MainView::onBarBrushAppear(scene::Ref*) { showBar(m_pBrushesBar); }
void MainView::onBarEraserAppear(scene::Ref*) { showBar(m_pEraserBar); }
void MainView::onBarZoomAppear(scene::Ref*) { showBar(m_pZoomBar); }
void MainView::onBarImageAppear(scene::Ref*) { showBar(m_pImageFiltersBar); }
void MainView::onBarLayerPosAppear(scene::Ref*) { showBar(m_pLayerPosBar); }
void MainView::onBarTransformAppear(scene::Ref*) { showBar(m_pTransformBar); }

void MainView::showPropertyBar(bool shown) {
  m_bPropertyBarShown = shown;
  if (!shown) {
    hidePropertyBars();
    postRemoveMouseTrackingArea("PropertyBar");
    return;
  }
  switch (m_pDrawView ? m_pDrawView->getState() : -1) {
    case DrawView::kSketoraStateDraw:
      onBarBrushAppear(nullptr);
      break;
    case DrawView::kSketoraStateEraser:
      onBarEraserAppear(nullptr);
      break;
    case DrawView::kSketoraStateText:
      onBarTextAppear(nullptr);
      break;
    case DrawView::kSketoraStateCanvasZoom:
      onBarZoomAppear(nullptr);
      break;
    case DrawView::kSketoraStateImage:
      onBarImageAppear(nullptr);
      break;
    default:
      break;
  }
  const scene::Size visible = scene::Director::shared().visibleSize();
  postAddMouseTrackingArea("PropertyBar", 0, visible.height - kBarStrip, visible.width, kBarStrip);
}

// ---- favourite-brush selector --------------------------------------------------------------------

void MainView::onActiveAddBrushPanel(scene::Ref*) { slideAddBrushPanelIn(); }

void MainView::slideAddBrushPanelIn() {
  if (childByTag(kTagAddBrushPanel)) return;
  if (m_pAddBrushPanel) {
    m_pAddBrushPanel->show(true);
  } else {
    m_pAddBrushPanel = tools::AddBrushPanel::create();
    if (!m_pAddBrushPanel) return;
    m_pAddBrushPanel->retain();
    m_pAddBrushPanel->setContentSize({kSelectorWidth, kSelectorHeight});
    m_pAddBrushPanel->setTag(kTagAddBrushPanel);
    m_pAddBrushPanel->setDelegate(this);
    m_pAddBrushPanel->setTitle("Favorite Brushes Selector");
    m_pAddBrushPanel->setParentNode(this);
  }
  const float H = scene::Director::shared().visibleSize().height;
  reorderChild(m_pAddBrushPanel, 0);
  m_pAddBrushPanel->setPosition(scene::Point{kSelectorX, H});
  scene::Action* slide =
      scene::MoveTo::create(kSlideSeconds, scene::Point{kSelectorX, H - kSelectorHeight - kBarStrip});
  slide->setTag(kSlideActionTag);
  m_pAddBrushPanel->runAction(slide);
}

void MainView::slideAddBrushPanelOut() {
  if (!m_pAddBrushPanel || !m_pAddBrushPanel->parent()) return;
  // A second touch while it slides out must not queue a second hide.
  if (m_pAddBrushPanel->actionByTag(kSlideActionTag)) m_pAddBrushPanel->stopActionByTag(kSlideActionTag);
  const float H = scene::Director::shared().visibleSize().height;
  scene::Action* slide =
      scene::Sequence::create({scene::MoveTo::create(kSlideSeconds, scene::Point{kSelectorX, H}),
                               scene::CallFunc::create(this, &MainView::hideAddBrushPanel)});
  slide->setTag(kSlideActionTag);
  m_pAddBrushPanel->runAction(slide);
}

void MainView::hideAddBrushPanel() {
  if (m_pAddBrushPanel && m_pAddBrushPanel->parent()) m_pAddBrushPanel->show(false);
}

// ---- panel delegate ------------------------------------------------------------------------------

void MainView::panelClosed(tools::CIPanel* panel) {
  if (!panel) return;
  if (childByTag(kTagAddBrushPanel) == panel) {
    slideAddBrushPanelOut();
  } else {
    panel->show(false);
  }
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
  // The two text panels turn the document view's text rendering off here.
  textPanelClosed(panel);
}

void MainView::panelDone(tools::CIPanel* panel) {
  if (!panel) return;
  if (panel == m_pBackgroundPanel) {
    panelClosed(panel);
  } else if (panel == m_pAddBrushPanel) {
    if (m_pBrushesBar) m_pBrushesBar->reloadFavouriteBrushes();
  }
}

// ---- pop-up panels -------------------------------------------------------------------------------

void MainView::onOpenImageFiltersPanel(scene::Ref*) {
  if (!m_pImageFiltersNamePanel || childByTag(kTagImageFiltersNamePanel)) return;
  // As its parent node the main view can hide it again; it comes in at z 1.
  m_pImageFiltersNamePanel->setParentNode(this);
}

// Every touch on the document view.
void MainView::onPopUpPanelDisappear(scene::Ref*) {
  if (isShownChild(*this, kTagBackgroundPanel)) {
    if (auto* panel = dynamic_cast<tools::CIPanel*>(childByTag(kTagBackgroundPanel))) panel->show(false);
    m_mapOpenPanel.erase("BackgroundPanel");
  }
  // 106: a text panel hides and the document view's text rendering goes off.
  popDownTextPanel(106);
  if (isShownChild(*this, kTagAddBrushPanel)) slideAddBrushPanelOut();
  // 107: as 106.
  popDownTextPanel(107);
  if (isShownChild(*this, kTagImageFiltersNamePanel)) {
    if (auto* panel = dynamic_cast<tools::CIPanel*>(childByTag(kTagImageFiltersNamePanel))) panel->show(false);
  }
}

// ---- wheel ---------------------------------------------------------------------------------------

// Over an open layer or background panel the wheel scrolls it; elsewhere it zooms, one point of
// zoom a hundredth of the slider.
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
    return;
  }
  if (m_pZoomBar) m_pZoomBar->setSliderValue(dy / 100 + m_pZoomBar->getSliderValue());
}
