#pragma once
// The pop-up list of image filters: "Null" then every filter of the document library's table.
// A touched row sets the active layer's filter through the document view and the panel leaves
// its parent 0.3 s later. The table has tag 103; each cell a background (101) and a name (102).
// Main thread only.

#include <string>

#include "CIPanel.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "DrawViewServices.h"
#include "TableViewDelegate.h"

namespace tools {

class ImageFiltersNamePanel : public CIPanel, public scene::TableViewDataSource,
                              public scene::TableViewDelegate {
 public:
  static constexpr int kTagTable = 103;
  static constexpr int kTagCellBackground = 101;
  static constexpr int kTagCellName = 102;
  static constexpr float kRowHeight = 30;

  static ImageFiltersNamePanel* create();
  ~ImageFiltersNamePanel() override;

  // The table is made on the first layout.
  void setContentSize(scene::Size size) override;
  void setDrawView(DrawViewServices* view) { m_pDrawView = view; }
  void closeAfterSelection(float dt = 0);
  // A close still pending when the panel is taken down would close it at its next opening.
  void onExit() override;

  // Row 0 "Null", row r the name of filter r - 1.
  static std::string rowName(int row);

  scene::Size cellSizeForTable(scene::TableView* table) override;
  scene::TableViewCell* tableCellAtIndex(scene::TableView* table, int idx) override;
  int numberOfCellsInTableView(scene::TableView* table) override;
  void tableCellTouched(scene::TableView* table, scene::TableViewCell* cell) override;
  void tableCellHighlight(scene::TableView* table, scene::TableViewCell* cell) override;
  void tableCellUnhighlight(scene::TableView* table, scene::TableViewCell* cell) override;
  void scrollViewDidScroll(scene::ScrollView*) override {}
  void scrollViewDidZoom(scene::ScrollView*) override {}

  scene::TableView* table() const;

 protected:
  ImageFiltersNamePanel();

 private:
  void createTable(float W, float H);

  DrawViewServices* m_pDrawView = nullptr;
};

}  // namespace tools
