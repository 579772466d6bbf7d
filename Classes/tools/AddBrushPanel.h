#pragma once
// The favourite-brush selector: the brush library in five tabs (one per bundle list), a row of
// seven favourite slots above it, and the preview strip below. Pressing a brush previews it;
// favourites are reordered by dragging them along the row, and a library brush dragged into a
// full row pushes the last favourite out. Done writes the favourites, and the library brush last
// picked as line 8 when seven favourites precede it, to the favourites file, then tells the
// delegate (done, then close).
//
// The panel (priority -2) claims every touch that begins on it and hands it on itself to the
// favourite buttons, then to the buttons of the current page; the first that accepts is tracked
// until the touch ends. Built on the first layout, placed on every layout; the favourites are
// read from the file at that first layout only. Main thread only.

#include <climits>
#include <string>
#include <vector>

#include "CIPanel.h"
#include "ControlButton.h"
#include "DocCalls.h"
#include "RefPtr.h"
#include "Sprite.h"

namespace tools {

class CMyITabView;
class ShowBrushView;

class AddBrushPanel : public CIPanel {
 public:
  static constexpr int kTouchPriority = -2;
  static constexpr int kSlots = 7;
  static constexpr int kTabs = 5;
  static constexpr int kFavouriteTag = 10000;
  static constexpr int kDraggedTag = -1;
  static constexpr int kNoSelection = INT_MAX;
  // Library tags are tab x 100 + index: a longer list would run into the next tab's tags.
  static constexpr int kMaxNamesPerList = 100;
  static constexpr float kMoveSeconds = 0.3f;
  static constexpr float kRowBand = 30;
  static constexpr float kLibrarySide = 30;
  static constexpr float kFavouriteSide = 36;

  // The preview reaches the document library through `calls`.
  static AddBrushPanel* create(const DocCalls& calls = DocCalls{});
  ~AddBrushPanel() override;

  void setContentSize(scene::Size size) override;
  void show(bool visible) override;
  bool touchBegan(scene::Touch* touch) override;
  void touchMoved(scene::Touch* touch) override;
  void touchEnded(scene::Touch* touch) override;
  void touchCancelled(scene::Touch* touch) override;

  void updateTabView(int tab);
  void selectLibraryBrush(scene::Ref* sender, unsigned event);
  void selectFavoriateBrush(scene::Ref* sender);
  void beginDragInsertBrush(scene::Ref* sender, unsigned event);
  void beginDragFavoriteBrush(scene::Ref* sender, unsigned event);
  void endDragInsertBrush();
  void endDragFavoriteBrush();
  void saveFavourites(scene::Ref* sender);
  // Null when nothing is picked or the tag names no entry.
  const char* getSelectedLibraryBrush() const;

  // Columns and gap of a library page `width` wide: at least one column.
  static void pageColumns(float width, int& columns, float& gap);

  CMyITabView* tabView() const { return m_tabView; }
  ShowBrushView* preview() const { return m_preview; }
  scene::ControlButton* doneButton() const { return m_doneButton; }
  scene::Sprite* arrow() const { return m_arrow; }
  // Null when the page or the entry does not exist.
  scene::ControlButton* libraryButton(int tab, int index) const;
  const std::vector<std::string>& libraryList(int tab) const;
  std::vector<std::string> favouriteNames() const;
  // The favourite button of slot `index` in the row's order.
  scene::ControlButton* favouriteButton(int index) const;
  const std::vector<scene::Point>& slotPositions() const { return m_slots; }
  int selectedLibraryTag() const { return m_selectedTag; }
  int insertionSlot() const { return m_insertSlot; }
  scene::ControlButton* draggedButton() const { return m_dragged.button.get(); }
  bool isDraggingFromLibrary() const { return m_dragFromLibrary; }

 protected:
  explicit AddBrushPanel(const DocCalls& calls);

 private:
  // The panel holds each favourite's button, so one taken out of the row survives.
  struct Favourite {
    std::string name;
    scene::RefPtr<scene::ControlButton> button;
  };

  void build(scene::Size library);
  void placeFavourites(float H, float b);
  scene::ControlButton* makeBrushButton(const std::string& name, float side);
  void moveToSlot(scene::ControlButton* button, int slot);
  void dragTo(scene::Point p);
  void restoreRow();
  void cancelDrag();
  void endDrag();
  void liftButton(scene::ControlButton* button);
  void settleButton(scene::ControlButton* button);
  int freeFavouriteTag() const;
  const Favourite* favouriteWithTag(int tag) const;

  DocCalls m_calls;
  CMyITabView* m_tabView = nullptr;
  scene::Control* m_tracked = nullptr;
  scene::Sprite* m_arrow = nullptr;
  ShowBrushView* m_preview = nullptr;
  scene::ControlButton* m_doneButton = nullptr;
  scene::Sprite* m_bottom = nullptr;
  int m_selectedTag = kNoSelection;
  std::vector<std::string> m_lists[kTabs];
  std::vector<scene::ControlButton*> m_libraryButtons[kTabs];
  std::vector<Favourite> m_favourites;
  std::vector<scene::Point> m_slots;
  Favourite m_dragged;
  int m_insertSlot = -1;
  int m_dragOrigin = -1;
  bool m_dragFromLibrary = false;
  bool m_built = false;
};

}  // namespace tools
