// The main view's 52 registrations on the scene notification bus.

#include "DrawView.h"
#include "ImageFiltersBar.h"
#include "LayerPanel.h"
#include "LayerPosBar.h"
#include "MainView.h"
#include "NotificationCenter.h"
#include "PointBezierPathPanel.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TextBar.h"
#include "TransformBar.h"
#include "ZoomBar.h"

namespace {

// Pairs a notification name with the main view's handler for it; addObservers and removeObservers
// walk the same table, so an entry added or dropped here is both registered and removed.
struct Registration {
  const char* name;
  void (MainView::*handler)(scene::Ref*);
};

// The 32 names the main view hears itself, each bound to this main view in table order; every
// handler must take one scene::Ref* and return nothing.
constexpr Registration kMainViewNames[] = {
    {"notificationUndo", &MainView::onUndo},
    {"notificationRedo", &MainView::onRedo},
    {"notificationColorPickerValueChanged", &MainView::onColorPickerValueChanged},
    {"notificationBackgroundPanelOpen", &MainView::onBackgroundPanelOpen},
    {"notificationBackgroundPanelDone", &MainView::onBackgroundPanelDone},
    {"notificationActiveAddBrushPanel", &MainView::onActiveAddBrushPanel},
    {"notificationBarTextAppear", &MainView::onBarTextAppear},
    {"notificationBarImageAppear", &MainView::onBarImageAppear},
    {"notificationBarLayerPosAppear", &MainView::onBarLayerPosAppear},
    {"notificationBarTransformAppear", &MainView::onBarTransformAppear},
    {"notificationBarBrushAppear", &MainView::onBarBrushAppear},
    {"notificationBarZoomAppear", &MainView::onBarZoomAppear},
    {"notificationBarEraserAppear", &MainView::onBarEraserAppear},
    {"notificationBarPlayAppear", &MainView::onBarPlayAppear},
    {"notificationOpenImageFiltersPanel", &MainView::onOpenImageFiltersPanel},
    {"notificationTextOpenPointBezierPathPanel", &MainView::onTextOpenPointBezierPathPanel},
    {"notificationTextOpenAdvancedFeaturesPanel", &MainView::onTextOpenAdvancedFeaturesPanel},
    {"notificationPlay", &MainView::onPlay},
    {"notificationPlayEdit", &MainView::onPlayEdit},
    {"notificationPlayExit", &MainView::onPlayExit},
    {"notificationStateSelection", &MainView::onStateSelection},
    {"notificationStateLayerPos", &MainView::onStateLayerPos},
    {"notificationStateTransformLayer", &MainView::onStateTransformLayer},
    {"notificationStateDraw", &MainView::onStateDraw},
    {"notificationStateEraser", &MainView::onStateEraser},
    {"notificationStateText", &MainView::onStateText},
    {"notificationStateCanvasZoom", &MainView::onStateCanvasZoom},
    {"notificationStateLayerZoom", &MainView::onStateLayerZoom},
    {"notificationStatePickColor", &MainView::onStatePickColor},
    {"notificationStateImage", &MainView::onStateImage},
    {"notificationPopUpPanelDisappear", &MainView::onPopUpPanelDisappear},
    {"notificationScrollWheel", &MainView::onScrollWheel},
};

// The same pairing for the document view's handlers, so the table can be walked with m_pDrawView
// as the observer.
struct DrawViewRegistration {
  const char* name;
  void (DrawView::*handler)(scene::Ref*);
};

// Six names registered on the document view, which init creates before the observers are added.
constexpr DrawViewRegistration kDrawViewNames[] = {
    {"notificationTabletPressure", &DrawView::onTabletPressure},
    {"notificationRightMouseDown", &DrawView::onRightMouseDown},
    {"notificationRightMouseMove", &DrawView::onRightMouseMove},
    {"notificationRightMouseUp", &DrawView::onRightMouseUp},
    {"notificationZoomValue", &DrawView::onZoomValue},
    {"notificationTextFontChanged", &DrawView::onTextFontChanged},
};

// The text bar's five; the main view also hears "notificationSetTextBarFont", which nothing posts,
// as a font colour.
struct TextBarRegistration {
  const char* name;
  void (TextBar::*handler)(scene::Ref*);
};

// Two names go to fontColorChanged, so either post reaches the same handler; these five count
// among the 14 panel and bar registrations.
constexpr TextBarRegistration kTextBarNames[] = {
    {"notificationTextEdgeColorChanged", &TextBar::edgeColorChanged},
    {"notificationTextFontColorChanged", &TextBar::fontColorChanged},
    {"notificationSetTextBarFont", &TextBar::fontColorChanged},
    {"notificationSetTextBarEditbox", &TextBar::setEditBoxText},
    {"notificationSetTextBarGeneralDrawingFormat", &TextBar::setGeneralDrawingFormat},
};

}  // namespace

// Each member's registration binds its value now, so a member still null is never called.
void MainView::addObservers() {
  scene::NotificationCenter& center = scene::NotificationCenter::shared();
  // Every entry binds this, so posting a name calls its handler on this main view.
  for (const auto& r : kMainViewNames) center.addObserver(this, r.handler, r.name);
  // Uses m_pDrawView as it stands now; the document view must already exist for these six to reach
  // it.
  for (const auto& r : kDrawViewNames) center.addObserver(m_pDrawView, r.handler, r.name);
  // The layer panel takes two names; from here to the end are the 14 registrations on the members
  // the tool builder sets before this runs.
  center.addObserver(m_pLayerPanel, &tools::LayerPanel::setBackgroundCell, "notificationSetBackgroundCell");
  center.addObserver(m_pLayerPanel, &tools::LayerPanel::onReloadCell, "notificationTableViewReloadCell");
  center.addObserver(m_pLayerPosBar, &tools::LayerPosBar::onSetLayerAlpha, "notificationLayerPosSetLayerAlpha");
  // The image filters bar takes two names: one for the bar and one for its colour button.
  center.addObserver(m_pImageFiltersBar, &tools::ImageFiltersBar::setImageFiltersBar, "notificationSetImageFilterBar");
  center.addObserver(m_pImageFiltersBar, &tools::ImageFiltersBar::paramColorChanged,
                     "notificationSetImageFilterBarColorBtn");
  center.addObserver(m_pZoomBar, &tools::ZoomBar::resetZoom, "notificationSetZoomBar");
  center.addObserver(m_pTransformBar, &tools::TransformBar::onSetTransformBar, "notificationSetTransformBar");
  // The text bar's table is walked like the others, so all five bind the same m_pTextBar value.
  for (const auto& r : kTextBarNames) center.addObserver(m_pTextBar, r.handler, r.name);
  center.addObserver(m_pTextAdvancedFeaturesPanel, &TextAdvancedFeaturesPanel::setAdvanceDrawingFormat,
                     "notificationSetEdgePanelAdvanceDrawingFormat");
  center.addObserver(m_pPointBezierPathPanel, &PointBezierPathPanel::setPoints, "notificationSetPointBezierPathPanel");
}

// Mirrors addObservers name for name; each removal passes the member's present value, so the
// members must still hold the pointers they had when addObservers ran for the two to match.
void MainView::removeObservers() {
  scene::NotificationCenter& center = scene::NotificationCenter::shared();
  for (const auto& r : kMainViewNames) center.removeObserver(this, r.name);
  // As in the adds, the six are removed under m_pDrawView's present value.
  for (const auto& r : kDrawViewNames) center.removeObserver(m_pDrawView, r.name);
  // The 14 removals below follow the adds one to one, each under the same member and name.
  center.removeObserver(m_pLayerPanel, "notificationSetBackgroundCell");
  center.removeObserver(m_pLayerPanel, "notificationTableViewReloadCell");
  center.removeObserver(m_pLayerPosBar, "notificationLayerPosSetLayerAlpha");
  center.removeObserver(m_pImageFiltersBar, "notificationSetImageFilterBar");
  center.removeObserver(m_pImageFiltersBar, "notificationSetImageFilterBarColorBtn");
  center.removeObserver(m_pZoomBar, "notificationSetZoomBar");
  center.removeObserver(m_pTransformBar, "notificationSetTransformBar");
  // Walks the same five names, the two font-colour names included.
  for (const auto& r : kTextBarNames) center.removeObserver(m_pTextBar, r.name);
  center.removeObserver(m_pTextAdvancedFeaturesPanel, "notificationSetEdgePanelAdvanceDrawingFormat");
  center.removeObserver(m_pPointBezierPathPanel, "notificationSetPointBezierPathPanel");
}
