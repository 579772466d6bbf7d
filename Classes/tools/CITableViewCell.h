#pragma once
// A row of a CITableView: an optional drag handle 15 x 15 near its right end and a background
// that shows whether the row is selected.

#include "DragArea.h"
#include "RefPtr.h"
#include "Sprite.h"
#include "TableViewCell.h"

namespace tools {

class CITableViewCell : public scene::TableViewCell {
 public:
  static CITableViewCell* create() { return scene::autoreleased(new CITableViewCell); }
  ~CITableViewCell() override;

  void setDragEnabled(bool enabled);
  bool isDragEnabled() const { return m_dragEnabled; }
  bool isTouchInDragArea(const scene::Touch* touch) const;
  void setSelected(bool selected);
  void setContentSize(scene::Size size) override;

  DragArea* dragArea() const { return m_dragArea.get(); }
  scene::Sprite* background() const { return m_background; }

 protected:
  CITableViewCell() = default;

 private:
  void showBackground(const char* image);

  bool m_dragEnabled = false;
  scene::RefPtr<DragArea> m_dragArea;
  scene::Sprite* m_background = nullptr;
};

}  // namespace tools
