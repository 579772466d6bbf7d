/*
 * Selects the first brush of the newly chosen tab, but only when the parent is an AddBrushPanel
 * that has that button.
 */
#include "CMyITabView.h"

#include "AddBrushPanel.h"

namespace tools {

void CMyITabView::onTabChanged(CITabView*, int, int newIndex) {
  auto* panel = dynamic_cast<AddBrushPanel*>(parent());
  if (!panel) return;
  if (scene::ControlButton* first = panel->libraryButton(newIndex, 0)) {
    panel->selectLibraryBrush(first, scene::Control::kEventTouchDown);
  }
}

}  // namespace tools
