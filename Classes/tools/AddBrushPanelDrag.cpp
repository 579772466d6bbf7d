// The selector's touches and drags: the panel hands each touch on to its favourite and library
// buttons, and moves the dragged brush and the row under it.

#include <algorithm>

#include "AddBrushPanel.h"
#include "CMyITabView.h"
#include "MoveTo.h"
#include "Touch.h"

namespace tools {

// ---- touches ---------------------------------------------------------------------------------

bool AddBrushPanel::touchBegan(scene::Touch* touch) {
  // Only a touch the panel itself accepts is handed on to the buttons; returning false leaves it
  // to other handlers.
  if (!CIPanel::touchBegan(touch)) return false;
  // Cleared at every begin, so a button tracked during an earlier touch never receives this
  // touch's moves or end.
  m_tracked = nullptr;
  // Offered through the panel's own lists: a tag lookup among the children could meet another
  // child first.
  std::vector<scene::ControlButton*> favourites;
  // Only favourites still on the panel are offered: one pushed out of the row by a hovering
  // library brush has no parent and must not take the touch.
  for (const Favourite& favourite : m_favourites) {
    if (favourite.button->parent() == this) favourites.push_back(favourite.button.get());
  }
  // Sorting by tag fixes the order in which overlapping favourite buttons are asked, so the lowest
  // tag wins.
  std::sort(favourites.begin(), favourites.end(),
            [](const scene::ControlButton* a, const scene::ControlButton* b) { return a->tag() < b->tag(); });
  for (scene::ControlButton* button : favourites) {
    if (button->touchBegan(touch)) {
      m_tracked = button;
      return true;
    }
  }
  // Library buttons are asked only for the current tab, and only when its index is in range and
  // its page exists.
  const int tab = m_tabView ? m_tabView->currentIndex() : -1;
  if (tab >= 0 && tab < kTabs && m_tabView->getTabLayer(tab)) {
    for (scene::ControlButton* button : m_libraryButtons[tab]) {
      if (button->touchBegan(touch)) {
        m_tracked = button;
        break;
      }
    }
  }
  // True even when no button accepted, so the panel keeps every touch that began on it.
  return true;
}

void AddBrushPanel::touchMoved(scene::Touch* touch) {
  if (m_tracked) m_tracked->touchMoved(touch);
  // The dragged brush follows the touch in panel space, the space the slot positions are in.
  if (m_dragged.button) dragTo(convertToNodeSpace(touch->location()));
}

void AddBrushPanel::touchEnded(scene::Touch* touch) {
  if (m_dragged.button) {
    // The drop is where the touch ends, whether or not a move reported that point.
    dragTo(convertToNodeSpace(touch->location()));
    // A library ghost is inserted at the insertion slot or discarded; a favourite is put back into
    // the row.
    if (m_dragFromLibrary)
      endDragInsertBrush();
    else
      endDragFavoriteBrush();
  }
  if (m_tracked) m_tracked->touchEnded(touch);
  m_tracked = nullptr;
}

void AddBrushPanel::touchCancelled(scene::Touch* touch) {
  // Cancelling discards a library ghost or puts a favourite back at its origin, then lays the
  // whole row out again.
  cancelDrag();
  if (m_tracked) m_tracked->touchCancelled(touch);
  m_tracked = nullptr;
}

// ---- dragging --------------------------------------------------------------------------------

void AddBrushPanel::liftButton(scene::ControlButton* button) {
  // Z order 3 raises the lifted brush above the row's buttons at z 1; 1.2 scale and half opacity
  // mark it as dragged.
  reorderChild(button, 3);
  button->setScale(1.2f);
  button->setOpacity(128);
}

void AddBrushPanel::settleButton(scene::ControlButton* button) {
  // Back to the row's z order 1 at full size and full opacity.
  reorderChild(button, 1);
  button->setScale(1.0f);
  button->setOpacity(255);
}

void AddBrushPanel::moveToSlot(scene::ControlButton* button, int slot) {
  // An out-of-range slot leaves the button where it is.
  if (slot < 0 || slot >= int(m_slots.size())) return;
  // The move action carries the button's tag, so a new move replaces one still running instead of
  // competing with it.
  button->stopActionByTag(button->tag());
  scene::Action* move = scene::MoveTo::create(kMoveSeconds, m_slots[std::size_t(slot)]);
  move->setTag(button->tag());
  button->runAction(move);
}

void AddBrushPanel::beginDragInsertBrush(scene::Ref* sender, unsigned event) {
  auto* source = dynamic_cast<scene::ControlButton*>(sender);
  if (!source || m_dragged.button || event != scene::Control::kEventDragInside) return;
  // Library tags are tab x 100 + index: tag 307 is tab 3, entry 7.
  const int tab = source->tag() / 100, index = source->tag() % 100;
  // A negative tag, a tab past kTabs or an index past its list leaves nothing dragged.
  if (source->tag() < 0 || tab >= kTabs || std::size_t(index) >= m_lists[tab].size()) return;
  const std::string& name = m_lists[tab][std::size_t(index)];
  // The ghost is a new button; the library button stays on its page.
  scene::ControlButton* ghost = makeBrushButton(name, kLibrarySide);
  ghost->setTag(kDraggedTag);
  const scene::Node* page = source->parent();
  // The ghost starts over the library button: its position goes from page space to world space to
  // panel space.
  ghost->setPosition(page ? convertToNodeSpace(page->convertToWorldSpace(source->position())) : source->position());
  addChild(ghost, 3);
  // These targets let the ghost act as a favourite once it is inserted into the row.
  ghost->addTarget(this, &AddBrushPanel::selectFavoriateBrush, scene::Control::kEventTouchDown);
  ghost->addTarget(this, &AddBrushPanel::beginDragFavoriteBrush, scene::Control::kEventDragInside);
  m_dragged = {name, ghost};
  m_dragFromLibrary = true;
  m_dragOrigin = -1;
  liftButton(ghost);
  // No insertion slot until the ghost enters the row band, so a drop before that discards it.
  m_insertSlot = -1;
}

void AddBrushPanel::beginDragFavoriteBrush(scene::Ref* sender, unsigned event) {
  auto* button = dynamic_cast<scene::ControlButton*>(sender);
  if (!button || m_dragged.button || event != scene::Control::kEventDragInside) return;
  const auto found = std::find_if(m_favourites.begin(), m_favourites.end(),
                                  [&](const Favourite& f) { return f.button->tag() == button->tag(); });
  if (found == m_favourites.end()) return;
  // The index the favourite left is both its origin for a cancel and its insertion slot until the
  // touch moves elsewhere.
  m_insertSlot = m_dragOrigin = int(found - m_favourites.begin());
  // Moved out before the erase, so the button lives on in m_dragged while the row closes up in the
  // list.
  m_dragged = std::move(*found);
  m_favourites.erase(found);
  m_dragFromLibrary = false;
  liftButton(m_dragged.button.get());
}

void AddBrushPanel::restoreRow() {
  // While no slot is open the row is already in place.
  if (m_insertSlot < 0) return;
  // Only favourites from the open slot on were shifted or pushed out; each goes back to its own
  // index, a pushed-out one re-added at z 1.
  for (std::size_t u = std::size_t(m_insertSlot); u < m_favourites.size(); ++u) {
    scene::ControlButton* button = m_favourites[u].button.get();
    if (!button->parent()) addChild(button, 1);
    moveToSlot(button, int(u));
  }
  m_insertSlot = -1;
}

void AddBrushPanel::dragTo(scene::Point p) {
  m_dragged.button->setPosition(p);
  if (m_slots.empty()) return;
  // The row band reaches kRowBand above and below the first slot's y.
  const float y0 = m_slots.front().y;
  if (p.y >= y0 + kRowBand || p.y <= y0 - kRowBand) {
    restoreRow();
    return;
  }
  // d counts the slots left of the touch: with slots at x 20, 60 and 100 and a touch at x 70, d is
  // 2.
  int d = int(std::count_if(m_slots.begin(), m_slots.end(), [&](scene::Point s) { return s.x < p.x; }));
  // Past the last favourite of a short row the brush joins the row's end.
  d = std::min({d, kSlots - 1, int(m_favourites.size())});
  // Same slot as before: the row is already laid out, so no moves restart.
  if (d == m_insertSlot) return;
  // With seven favourites and d 2, favourites 0 and 1 keep their slots, 2 to 5 move to 3 to 6, and
  // favourite 6 leaves the panel.
  for (std::size_t u = 0; u < m_favourites.size(); ++u) {
    scene::ControlButton* button = m_favourites[u].button.get();
    if (int(u) < d) {
      moveToSlot(button, int(u));
    } else if (int(u) < kSlots - 1) {
      moveToSlot(button, int(u) + 1);
    } else if (button->parent()) {
      // Pushed out while the library brush hovers; the record keeps it.
      button->stopActionByTag(button->tag());
      button->removeFromParent(true);
    }
  }
  m_insertSlot = d;
}

void AddBrushPanel::endDragFavoriteBrush() {
  if (!m_dragged.button || m_dragFromLibrary) return;
  scene::ControlButton* button = m_dragged.button.get();
  settleButton(button);
  // Dropped outside the band, the favourite goes to the row's end; the min keeps the slot inside
  // the list.
  const int slot = m_insertSlot < 0 ? int(m_favourites.size()) : std::min(m_insertSlot, int(m_favourites.size()));
  m_favourites.insert(m_favourites.begin() + slot, std::move(m_dragged));
  moveToSlot(button, slot);
  m_dragged = {};
  m_insertSlot = -1;
  m_dragOrigin = -1;
}

void AddBrushPanel::endDragInsertBrush() {
  if (!m_dragged.button || !m_dragFromLibrary) return;
  scene::ControlButton* ghost = m_dragged.button.get();
  // Dropped outside the band, the ghost is discarded; restoreRow has already put the row back.
  if (m_insertSlot < 0) {
    ghost->removeFromParent(true);
    m_dragged = {};
    return;
  }
  int tag = 0;
  // A full row gives up its last favourite, and the newcomer takes over that favourite's tag.
  if (int(m_favourites.size()) >= kSlots) {
    Favourite& last = m_favourites.back();
    tag = last.button->tag();
    if (last.button->parent()) last.button->removeFromParent(true);
    m_favourites.pop_back();
  } else {
    tag = freeFavouriteTag();
  }
  ghost->setTag(tag);
  settleButton(ghost);
  // The ghost was made at library size and becomes a favourite-sized button.
  ghost->setPreferredSize({kFavouriteSide, kFavouriteSide});
  // Clamped after the pop: slot 6 in a row left with six favourites is the row's end.
  const int slot = std::min(m_insertSlot, int(m_favourites.size()));
  m_favourites.insert(m_favourites.begin() + slot, std::move(m_dragged));
  moveToSlot(ghost, slot);
  m_dragged = {};
  m_insertSlot = -1;
}

void AddBrushPanel::cancelDrag() {
  if (!m_dragged.button) return;
  if (m_dragFromLibrary) {
    m_dragged.button->removeFromParent(true);
  } else {
    settleButton(m_dragged.button.get());
    // The clamp keeps the origin inside the list as it stands now.
    const int slot = std::clamp(m_dragOrigin, 0, int(m_favourites.size()));
    m_favourites.insert(m_favourites.begin() + slot, std::move(m_dragged));
  }
  m_dragged = {};
  m_insertSlot = -1;
  m_dragOrigin = -1;
  // Every favourite is re-added if it was pushed out and sent back to its own slot, undoing any
  // shifting.
  for (std::size_t u = 0; u < m_favourites.size(); ++u) {
    scene::ControlButton* button = m_favourites[u].button.get();
    if (!button->parent()) addChild(button, 1);
    moveToSlot(button, int(u));
  }
}

}  // namespace tools
