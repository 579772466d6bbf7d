// The main view's text tool: the text bar among the property bars, the two text panels that its
// buttons open and a touch on the document view takes down, and the insertion marker handing the
// typing to the bar's edit box. Every operation on a member does nothing while it is null.

#include <initializer_list>

#include "CIPanel.h"
#include "DrawView.h"
#include "MainView.h"
#include "MainViewMember.h"
#include "PointBezierPathPanel.h"
#include "TextAdvancedFeaturesPanel.h"
#include "TextBar.h"

// ---- members -------------------------------------------------------------------------------------

void MainView::setTextBar(TextBar* bar) {
  keepMainViewMember(m_pTextBar, bar, TextBar::kBarTag);
  if (bar) bar->setDrawView(m_pDrawView);
}

void MainView::setTextAdvancedFeaturesPanel(TextAdvancedFeaturesPanel* panel) {
  if (m_pTextAdvancedFeaturesPanel) m_pTextAdvancedFeaturesPanel->setDelegate(nullptr);
  keepMainViewMember(m_pTextAdvancedFeaturesPanel, panel, TextAdvancedFeaturesPanel::kPanelTag);
  if (!panel) return;
  panel->setDrawView(m_pDrawView);
  panel->setDelegate(this);
}

void MainView::setPointBezierPathPanel(PointBezierPathPanel* panel) {
  if (m_pPointBezierPathPanel) m_pPointBezierPathPanel->setDelegate(nullptr);
  keepMainViewMember(m_pPointBezierPathPanel, panel, PointBezierPathPanel::kPanelTag);
  if (!panel) return;
  panel->setDrawView(m_pDrawView);
  panel->setDelegate(this);
}

// A push's pending timer holds its member; stopped here, the member goes with the main view.
void MainView::releaseTextMembers() {
  for (scene::Node* member : std::initializer_list<scene::Node*>{m_pTextBar, m_pTextAdvancedFeaturesPanel,
                                                                  m_pPointBezierPathPanel}) {
    if (member) member->cleanup();
  }
  setTextBar(nullptr);
  setTextAdvancedFeaturesPanel(nullptr);
  setPointBezierPathPanel(nullptr);
}

// ---- the text bar --------------------------------------------------------------------------------

void MainView::onBarTextAppear(scene::Ref*) {
  if (!m_bPropertyBarShown || !m_pTextBar) return;
  showBar(m_pTextBar);
  m_pTextBar->setBarVisible(true);
}

// Before the bar leaves: its field, laid over the view by the host, goes with it.
void MainView::hideTextBarField() {
  if (m_pTextBar && childByTag(TextBar::kBarTag) == m_pTextBar) m_pTextBar->setBarVisible(false);
}

void MainView::openTextEditBox() {
  if (!m_pTextBar) return;
  if (scene::EditBox* box = m_pTextBar->editBox()) box->openKeyboard();
}

// ---- the text panels -----------------------------------------------------------------------------

void MainView::onTextOpenPointBezierPathPanel(scene::Ref*) {
  if (!m_pPointBezierPathPanel) return;
  m_pPointBezierPathPanel->show(true);
  if (m_pDrawView) m_pDrawView->setTextRenderFlag(true);
}

void MainView::onTextOpenAdvancedFeaturesPanel(scene::Ref*) {
  if (!m_pTextAdvancedFeaturesPanel) return;
  m_pTextAdvancedFeaturesPanel->show(true);
  if (m_pDrawView) m_pDrawView->setTextRenderFlag(true);
}

void MainView::popDownTextPanel(int tag) {
  auto* panel = dynamic_cast<tools::CIPanel*>(childByTag(tag));
  if (!panel || !panel->isVisible()) return;
  panel->show(false);
  if (m_pDrawView) m_pDrawView->setTextRenderFlag(false);
}

void MainView::textPanelClosed(tools::CIPanel* panel) {
  if (!panel || !m_pDrawView) return;
  if (panel == m_pPointBezierPathPanel || panel == m_pTextAdvancedFeaturesPanel) m_pDrawView->setTextRenderFlag(false);
}
