#pragma once
// The brush tool's property bar: the tool icon, up to eight previews of the user's favourite
// brushes (the favourites file of the tool host), a replace button that asks for the favourite-
// brush selector, and the four brush sliders. Choosing a preview selects that brush through the
// brush delegate; the sliders set the brush's settings and remember them per brush name in the
// value list. The selected preview can be dragged along the bar; 0.9 s after the drop the new
// order is written to the favourites file.
//
// The bar claims its touches at priority -11, before its previews (-10), and hands them to the
// previews itself; the sliders and the replace button (-12) take their own first. A preview's
// tag is its favourite's index; which slot each preview stands in is kept as an explicit order
// that the drag updates and the commit writes. Main thread only.

#include <string>
#include <vector>

#include "BrushSliders.h"
#include "CIBar.h"
#include "ControlButton.h"
#include "DrawViewServices.h"
#include "RefPtr.h"
#include "Scale9Sprite.h"

namespace tools {

class BrushesBar : public CIBar {
 public:
  static constexpr int kTouchPriority = -11;
  static constexpr int kPreviewPriority = -10;
  static constexpr int kControlPriority = -12;
  static constexpr int kMaxPreviews = 8;
  static constexpr int kCommitActionTag = 0x5101;
  static constexpr int kSlideActionTag = 0x5102;

  static BrushesBar* create();
  ~BrushesBar() override;

  void setContentSize(scene::Size size) override;
  bool touchBegan(scene::Touch* touch) override;
  void touchMoved(scene::Touch* touch) override;
  void touchEnded(scene::Touch* touch) override;
  void touchCancelled(scene::Touch* touch) override;
  void onExit() override;

  void setBrushDelegate(BrushDelegate* delegate) { m_delegate = delegate; }
  BrushDelegate* getBrushDelegate() const { return m_delegate; }

  // Selects the chosen favourite through the delegate and loads the sliders from its record.
  void applySelectedBrush();
  // Reads the favourites file again, remakes the previews and chooses the first (or the eighth).
  void reloadFavouriteBrushes();
  // The chosen favourite becomes `name`, in the file and on the bar; nothing when `name` is a
  // favourite already or nothing is chosen.
  void replaceSelectedBrush(const std::string& name);

  // Control actions.
  void onPreview(scene::Ref* sender, unsigned event);
  void onReplace(scene::Ref* sender);
  void onSlider(scene::Ref* sender);

  // State, for the main view and tests.
  const std::vector<std::string>& favourites() const { return m_names; }
  int selectedIndex() const { return m_selected; }
  const std::vector<scene::ControlButton*>& previews() const { return m_previews; }
  const std::vector<scene::Point>& slotPositions() const { return m_slots; }
  // The favourite (preview tag) standing in each slot.
  const std::vector<int>& slotOrder() const { return m_order; }
  scene::ControlButton* replaceButton() const { return m_replace; }
  scene::Scale9Sprite* dragGhost() const { return m_ghost; }
  const BrushSliders& sliders() const { return m_sliders; }
  const std::string& favouritesPath() const { return m_path; }

 protected:
  BrushesBar();

 private:
  void makePreviews();
  scene::ControlButton* makePreview(int tag, scene::Size size, scene::Point at);
  void arrange();
  void choose(scene::ControlButton* preview);
  void loadSliders();
  void startDrag(scene::ControlButton* preview);
  void reorderTo(float x);
  void placeInSlots(bool animated, int from, int to);
  void abandonDrag();
  void scheduleCommit();
  void commit();
  void forgetDrag();

  int m_selected = 0;
  int m_dragStart = -1;
  int m_dragTarget = -1;
  BrushDelegate* m_delegate = nullptr;
  std::vector<std::string> m_names;
  std::vector<scene::ControlButton*> m_previews;
  std::vector<scene::Point> m_slots;
  std::vector<int> m_order, m_orderBeforeDrag;
  bool m_commitPending = false;
  bool m_laidOut = false;
  BrushSliders m_sliders;
  scene::Sprite* m_icon = nullptr;
  scene::Sprite* m_rule = nullptr;
  scene::ControlButton* m_replace = nullptr;
  scene::Scale9Sprite* m_ghost = nullptr;
  scene::RefPtr<scene::ControlButton> m_touched;
  std::string m_path;
};

}  // namespace tools
