#pragma once
// The favourite-brush selector's library: a tab view of five pages, one per brush list. A change
// of tab selects the first brush of the new page in the selector that holds the view, as if its
// button were pressed.

#include "CITabView.h"

namespace tools {

class CMyITabView : public CITabView {
 public:
  static constexpr int kTabs = 5;

  static CMyITabView* create() { return scene::autoreleased(new CMyITabView); }

  void onTabChanged(CITabView* tabView, int previousIndex, int newIndex) override;

 protected:
  CMyITabView() : CITabView(kTabs) {}
};

}  // namespace tools
