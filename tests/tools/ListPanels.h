#pragma once
// The two scrolling lists of the panels as their suites build them: the layer panel over rows of
// the stand-in document view, and the background panel over a grid of written pictures.

#include <string>

#include "BackgroundPanel.h"
#include "CITableViewCell.h"
#include "FakeDrawView.h"
#include "InterfaceRoot.h"
#include "LayerPanel.h"

namespace tooltest {

// Rows of 50 points, as many as the stand-in document view has layers.
struct LayerRows : tools::CITableViewDataSource, tools::CITableViewDelegate {
  explicit LayerRows(FakeDrawView& v) : view(v) {}
  scene::Size cellSizeForTable(scene::TableView*) override { return {200, 50}; }
  int numberOfCellsInTableView(scene::TableView*) override { return view.layerCount; }
  scene::TableViewCell* tableCellAtIndex(scene::TableView* table, int) override {
    scene::TableViewCell* cell = table->dequeueCell();
    if (!cell) cell = tools::CITableViewCell::create();
    cell->setContentSize({200, 50});
    return cell;
  }
  void tableCellMoved(int, int) override {}
  FakeDrawView& view;
};

// A 200-point list: 298 = 200 + 25 + 50 + the bar's 23. Without a document view, no rows.
inline tools::LayerPanel* makeLayerPanel(scene::Node* parent, FakeDrawView* view, LayerRows& rows) {
  tools::LayerPanel* panel =
      tools::LayerPanel::create({200, 298}, {200, 50}, view, view ? &rows : nullptr, view ? &rows : nullptr);
  panel->setTag(105);
  panel->setParentNode(parent);
  return panel;
}

// Pictures "bg0.png", "bg1.png" … listed in "backgroundConfig.txt", two names a line.
inline tools::BackgroundPanel* makeBackgroundPanel(scene::Node* parent, InterfaceRoot& resources,
                                                   FakeDrawView& view, int names, float width,
                                                   float height = 300) {
  std::string list;
  for (int i = 0; i < names; ++i) {
    const std::string name = "bg" + std::to_string(i);
    list += name + (i % 2 ? "\n" : " ");
    resources.addPicture(name + ".png", 8, 8);
  }
  resources.addFile("backgroundConfig.txt", list);
  tools::BackgroundPanel* panel = tools::BackgroundPanel::create();
  panel->setTag(101);
  panel->setDrawView(&view);
  panel->setContentSize({width, height});
  panel->setParentNode(parent);
  return panel;
}

}  // namespace tooltest
