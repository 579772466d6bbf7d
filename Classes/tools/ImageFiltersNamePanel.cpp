/*
 * Serves a vertical table of filter names as both its data source and its delegate. Row 0 is
 * "Null" and row r asks the document library for filter r - 1. Cells are reused from the table's
 * queue and painted black on white, or white on blue while touched. A touch passes the row's name
 * to the draw view and schedules a single removal 0.3 s later. onExit and the destructor cancel
 * that timer, and the destructor also detaches the table from this panel.
 */
#include "ImageFiltersNamePanel.h"

#include "InterfaceImages.h"
#include "Label.h"
#include "RefPtr.h"
#include "TableViewCell.h"
#include "docapi.h"

namespace tools {

namespace {

constexpr scene::Color3B kWhite{255, 255, 255};
constexpr scene::Color3B kBlack{0, 0, 0};
constexpr scene::Color3B kBlue{0, 0, 255};

void paint(scene::TableViewCell* cell, scene::Color3B background, scene::Color3B text) {
  // A null cell, or a cell missing either child, is tolerated; only the parts found are
  // recoloured.
  if (!cell) return;
  if (auto* sprite = dynamic_cast<scene::Scale9Sprite*>(cell->childByTag(ImageFiltersNamePanel::kTagCellBackground)))
    sprite->setColor(background);
  if (auto* label = dynamic_cast<scene::Label*>(cell->childByTag(ImageFiltersNamePanel::kTagCellName)))
    label->setColor(text);
}

}  // namespace

ImageFiltersNamePanel::ImageFiltersNamePanel() { setName("ImageFiltersNamePanel"); }

ImageFiltersNamePanel* ImageFiltersNamePanel::create() {
  auto* panel = new ImageFiltersNamePanel;
  if (!panel->init()) {
    panel->release();
    return nullptr;
  }
  return scene::autoreleased(panel);
}

ImageFiltersNamePanel::~ImageFiltersNamePanel() {
  unscheduleAllSelectors();
  // The table is unhooked from this panel before the children go, so it holds no data source or
  // delegate pointing at a panel being destroyed.
  if (scene::TableView* t = table()) {
    t->setDataSource(nullptr);
    t->setTableDelegate(nullptr);
  }
  removeAllChildren(true);
}

scene::TableView* ImageFiltersNamePanel::table() const { return dynamic_cast<scene::TableView*>(childByTag(kTagTable)); }

std::string ImageFiltersNamePanel::rowName(int row) {
  if (row <= 0) return "Null";
  char buffer[DOC_UNI_VALUE_SIZE] = {};
  Doc_Filter_GetName(row - 1, buffer);
  return buffer;
}

void ImageFiltersNamePanel::setContentSize(scene::Size size) {
  CIPanel::setContentSize(size);
  // removeDoneButton runs on every layout, but the table is created only on the first.
  removeDoneButton();
  if (!table()) createTable(size.width, size.height);
}

void ImageFiltersNamePanel::createTable(float W, float H) {
  // The table fills the panel below its bar, whose height is getBarHeight.
  scene::TableView* t = scene::TableView::create(this, {W, H - getBarHeight()});
  if (!t) return;
  t->setDirection(scene::ScrollView::Direction::Vertical);
  t->setAnchorPoint({0, 0});
  t->setPosition(scene::Point{0, 0});
  t->setTableDelegate(this);
  addChild(t, 0, kTagTable);
  t->reloadData();
}

scene::Size ImageFiltersNamePanel::cellSizeForTable(scene::TableView* t) {
  return {t ? t->viewSize().width : 0, kRowHeight};
}

// One row more than the library's count, for "Null" in front.
int ImageFiltersNamePanel::numberOfCellsInTableView(scene::TableView*) { return Doc_Filter_GetCount2() + 1; }

scene::TableViewCell* ImageFiltersNamePanel::tableCellAtIndex(scene::TableView* t, int idx) {
  const std::string name = rowName(idx);
  if (scene::TableViewCell* cell = t->dequeueCell()) {
    // A reused cell may still be painted blue from its last row, so it is reset to the plain
    // colours.
    if (auto* label = dynamic_cast<scene::Label*>(cell->childByTag(kTagCellName))) label->setString(name);
    paint(cell, kWhite, kBlack);
    return cell;
  }
  scene::TableViewCell* cell = scene::TableViewCell::create();
  scene::Scale9Sprite* background = interfaceScale9("cipanel_content.png");
  background->setPreferredSize({t->viewSize().width, kRowHeight});
  background->setAnchorPoint({0, 0});
  background->setPosition(scene::Point{0, 0});
  cell->addChild(background, -1, kTagCellBackground);
  if (scene::Label* label = scene::Label::create(name, "Arial-BoldMT", 14)) {
    label->setColor(kBlack);
    label->setAnchorPoint({0, 0.5f});
    // y = 15 centres the label vertically in the 30-point row.
    label->setPosition(scene::Point{10, 15});
    cell->addChild(label, 0, kTagCellName);
  }
  return cell;
}

void ImageFiltersNamePanel::tableCellHighlight(scene::TableView*, scene::TableViewCell* cell) { paint(cell, kBlue, kWhite); }

void ImageFiltersNamePanel::tableCellUnhighlight(scene::TableView*, scene::TableViewCell* cell) {
  paint(cell, kWhite, kBlack);
}

void ImageFiltersNamePanel::tableCellTouched(scene::TableView*, scene::TableViewCell* cell) {
  if (!cell) return;
  paint(cell, kBlue, kWhite);
  // The draw view receives the name, not the index; row 0 passes "Null".
  if (m_pDrawView) m_pDrawView->selectImageFilter(rowName(cell->idx()));
  // One close however many rows are touched before it.
  unschedule(&ImageFiltersNamePanel::closeAfterSelection);
  scheduleOnce(&ImageFiltersNamePanel::closeAfterSelection, 0.3f);
}

void ImageFiltersNamePanel::onExit() {
  unschedule(&ImageFiltersNamePanel::closeAfterSelection);
  CIPanel::onExit();
}

void ImageFiltersNamePanel::closeAfterSelection(float) {
  // The parent may hold the last reference.
  scene::RefPtr<ImageFiltersNamePanel> self(this);
  removeFromParent(false);
  // reloadData rebuilds the visible cells through tableCellAtIndex, which repaints them plain, so
  // the touched row is no longer blue at the next opening.
  if (scene::TableView* t = table()) t->reloadData();
}

}  // namespace tools
