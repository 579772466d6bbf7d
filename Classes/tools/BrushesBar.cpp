/*
 * Runs the brush property bar. The constructor reads the favourite names from the tool host's
 * favourites file. The first layout makes up to eight previews, and every layout places the icon,
 * previews, replace button, rule and sliders. A tap chooses a preview and hands its name to the
 * delegate. A drag of the chosen preview reorders m_order live, and a delayed commit writes the
 * names in slot order back to the file. m_previews is indexed by tag, the favourite's index, while
 * m_order maps slot to tag; makePreviews and reloadFavouriteBrushes rebuild the two together.
 */
#include "BrushesBar.h"

#include <algorithm>

#include "BrushNameFile.h"
#include "CallFunc.h"
#include "DelayTime.h"
#include "InterfaceImages.h"
#include "Log.h"
#include "MoveTo.h"
#include "NotificationCenter.h"
#include "Sequence.h"
#include "ToolHost.h"
#include "Touch.h"

namespace tools {

namespace {

constexpr scene::Color3B kChosen{166, 166, 166};
constexpr scene::Color3B kPlain{255, 255, 255};

}  // namespace

BrushesBar::BrushesBar() : m_path(ToolHost::current().getFavouriteBrushConfigPath()) {
  setTouchPriority(kTouchPriority);
  // Only the names are read here; the previews wait for the first setContentSize, which needs the
  // bar's height.
  m_names = readBrushNames(m_path);
}

BrushesBar::~BrushesBar() {
  // Stopping actions first drops a waiting commit sequence, so it is discarded rather than
  // written.
  stopAllActions();
  removeAllChildren(true);
}

BrushesBar* BrushesBar::create() {
  auto* bar = new BrushesBar;
  bar->init();
  return scene::autoreleased(bar);
}

void BrushesBar::setContentSize(scene::Size size) {
  CIBar::setContentSize(size);
  if (!m_laidOut) {
    m_laidOut = true;
    makePreviews();
    // m_selected starts at 0, so the first favourite shows as chosen once its preview exists.
    if (m_selected >= 0 && m_selected < int(m_previews.size())) m_previews[std::size_t(m_selected)]->setColor(kChosen);
  }
  arrange();
}

void BrushesBar::makePreviews() {
  // Names beyond eight stay in m_names and are kept by commit. For example, 10 names give 8
  // previews and m_order {0..7}.
  const int n = std::min<int>(kMaxPreviews, int(m_names.size()));
  m_order.clear();
  for (int i = 0; i < n; ++i) {
    m_previews.push_back(makePreview(i, {}, {}));
    m_order.push_back(i);
  }
}

scene::ControlButton* BrushesBar::makePreview(int tag, scene::Size size, scene::Point at) {
  // A refused name shows the blank placeholder; interfaceTexture says so once.
  scene::ControlButton* preview = scene::ControlButton::create(interfaceScale9(m_names[std::size_t(tag)] + "_prev.png"));
  preview->setPreferredSize(size);
  preview->setTag(tag);
  preview->setPosition(at);
  addChild(preview);
  // Both events go to onPreview, which tells a tap from the start of a drag.
  preview->addTarget(this, &BrushesBar::onPreview, scene::Control::kEventTouchUpInside | scene::Control::kEventDragInside);
  preview->setTouchPriority(kPreviewPriority);
  return preview;
}

// Every layout and every reload: the slots follow the previews there are, so the replace button,
// the rule and the sliders always stand right after the last preview.
void BrushesBar::arrange() {
  if (!m_laidOut) return;
  const float H = m_contentSize.height;
  const float y = H / 2 + 1, X0 = getSeparatorX();
  // Worked case: with H 60 and separator 60, y is 31, previews are 40 square, and slots fall at x
  // 110, 160 and onward. With eight previews the replace button lands at 510 and the rule at 560.
  const float s = H - 20, step = s + 10;
  if (!m_icon) {
    m_icon = interfaceSprite("tool_brush.png");
    addChild(m_icon);
  }
  m_icon->setPosition(scene::Point{X0 / 2, y});

  float x = X0;
  m_slots.clear();
  for (std::size_t i = 0; i < m_previews.size(); ++i) {
    x += step;
    m_slots.push_back({x, y});
    m_previews[i]->setPreferredSize({s, s});
  }
  // Snapped without animation, so a new layout never glides.
  placeInSlots(false, 0, int(m_slots.size()) - 1);

  x += step;
  if (!m_replace) {
    m_replace = scene::ControlButton::create(interfaceScale9("property_brush_replace.png"));
    m_replace->addTarget(this, &BrushesBar::onReplace, scene::Control::kEventTouchUpInside);
    addChild(m_replace);
    m_replace->setTouchPriority(kControlPriority);
  }
  m_replace->setPreferredSize({s, s});
  m_replace->setPosition(scene::Point{x, y});

  x += step;
  if (!m_rule) {
    m_rule = interfaceSprite("property_separator.png");
    addChild(m_rule);
  }
  const float ruleHeight = m_rule->contentSize().height;
  // The rule stands 5 shorter than the bar; a zero-height texture keeps scale 1.
  m_rule->setScaleY(ruleHeight > 0 ? (H - 5) / ruleHeight : 1);
  m_rule->setPosition(scene::Point{x, y});

  // build makes the sliders only the first time, while place moves them on every layout.
  m_sliders.build(this, &BrushesBar::onSlider, kControlPriority);
  m_sliders.place(x, y);
}

// Previews of slots from..to go to their slot positions, gliding in 0.2 s when animated.
void BrushesBar::placeInSlots(bool animated, int from, int to) {
  // Clamps the range to slots that exist, so a negative from or an oversized to is harmless.
  for (int k = std::max(0, from); k <= to && k < int(m_order.size()) && k < int(m_slots.size()); ++k) {
    scene::ControlButton* preview = m_previews[std::size_t(m_order[std::size_t(k)])];
    // Stops an earlier slide so two moves never compete for one preview.
    preview->stopActionByTag(kSlideActionTag);
    const scene::Point slot = m_slots[std::size_t(k)];
    if (!animated) {
      preview->setPosition(slot);
      continue;
    }
    if (preview->position() == slot) continue;
    scene::Action* slide = scene::MoveTo::create(0.2f, slot);
    slide->setTag(kSlideActionTag);
    preview->runAction(slide);
  }
}

void BrushesBar::applySelectedBrush() {
  if (m_selected >= 0 && m_selected < int(m_names.size()) && m_delegate) {
    const std::string& name = m_names[std::size_t(m_selected)];
    // The delegate only gets names that pass isUsableBrushName, but the sliders still load for a
    // refused name.
    if (isUsableBrushName(name)) {
      m_delegate->selectBrush(name);
    } else {
      scene::log("favourite brush \"%s\" refused: not a bare name", name.c_str());
    }
  }
  loadSliders();
}

void BrushesBar::loadSliders() {
  if (m_selected >= 0 && m_selected < int(m_names.size())) m_sliders.load(m_names[std::size_t(m_selected)]);
}

void BrushesBar::onSlider(scene::Ref* sender) {
  const bool chosen = m_selected >= 0 && m_selected < int(m_names.size());
  // With nothing chosen, the brush pointer is null, so slider changes reach only the label and the
  // delegate.
  m_sliders.changed(sender, m_delegate, chosen ? &m_names[std::size_t(m_selected)] : nullptr);
}

void BrushesBar::onPreview(scene::Ref* sender, unsigned event) {
  auto* preview = dynamic_cast<scene::ControlButton*>(sender);
  if (!preview) return;
  if (event == scene::Control::kEventTouchUpInside) choose(preview);
  if (event == scene::Control::kEventDragInside) startDrag(preview);
}

void BrushesBar::choose(scene::ControlButton* preview) {
  // m_selected is a tag, and m_previews is indexed by tag, so this un-highlights the previously
  // chosen preview.
  if (m_selected >= 0 && m_selected < int(m_previews.size())) m_previews[std::size_t(m_selected)]->setColor(kPlain);
  m_selected = preview->tag();
  preview->setColor(kChosen);
  applySelectedBrush();
}

void BrushesBar::onReplace(scene::Ref*) {
  // Works only when all eight slots are filled. It chooses the favourite standing in the eighth
  // slot, m_order[7], which after a drag need not be tag 7.
  if (m_order.size() < std::size_t(kMaxPreviews)) return;
  scene::ControlButton* last = m_previews[std::size_t(m_order[kMaxPreviews - 1])];
  // The eighth-slot preview is hidden while it is being dragged.
  if (!last->isVisible()) return;
  last->setHighlighted(true);
  choose(last);
  scene::NotificationCenter::shared().post("notificationActiveAddBrushPanel");
}

void BrushesBar::reloadFavouriteBrushes() {
  // A waiting reorder is discarded, because the file is about to be read again.
  stopActionByTag(kCommitActionTag);
  m_commitPending = false;
  forgetDrag();
  for (scene::ControlButton* preview : m_previews) removeChild(preview, true);
  m_previews.clear();
  m_order.clear();
  m_names = readBrushNames(m_path);
  // Before the first layout, the previews are left to setContentSize.
  if (m_laidOut) makePreviews();
  arrange();
  if (m_previews.empty()) return;
  // 3 favourites choose preview 0; 10 favourites choose preview 7.
  choose(m_previews.size() < std::size_t(kMaxPreviews) ? m_previews.front() : m_previews[kMaxPreviews - 1]);
}

void BrushesBar::replaceSelectedBrush(const std::string& name) {
  // Refusing a name already present keeps each favourite unique on the bar.
  if (std::find(m_names.begin(), m_names.end(), name) != m_names.end()) return;
  // With no favourites nothing is chosen, and there is no name to replace.
  if (m_selected < 0 || m_selected >= int(m_names.size())) return;
  m_names[std::size_t(m_selected)] = name;
  writeBrushNames(m_path, m_names);
  if (m_selected < int(m_previews.size())) {
    scene::ControlButton* old = m_previews[std::size_t(m_selected)];
    // The touched preview is about to be removed, so the drag is dropped with it.
    if (m_touched.get() == old) forgetDrag();
    // The new preview takes the old one's spot and size, so no rearrange is needed.
    const scene::Point at = old->position();
    const scene::Size size = old->contentSize();
    removeChild(old, true);
    scene::ControlButton* preview = makePreview(m_selected, size, at);
    preview->setColor(kChosen);
    m_previews[std::size_t(m_selected)] = preview;
  }
  applySelectedBrush();
}

// Touches: the bar takes every touch on itself and hands it to the preview under it.

bool BrushesBar::touchBegan(scene::Touch* touch) {
  // Outside the bar the touch is not claimed. Inside, it is claimed even when no preview takes it.
  if (!CIBar::touchBegan(touch)) return false;
  for (scene::ControlButton* preview : m_previews) {
    if (preview->touchBegan(touch)) {
      m_touched = scene::RefPtr<scene::ControlButton>(preview);
      break;
    }
  }
  return true;
}

void BrushesBar::touchMoved(scene::Touch* touch) {
  if (m_touched) m_touched->touchMoved(touch);
  // The ghost exists only during a drag; it follows the finger and drives the live reorder.
  if (m_ghost) {
    const scene::Point p = convertToNodeSpace(touch->location());
    m_ghost->setPosition(p);
    reorderTo(p.x);
  }
}

void BrushesBar::touchEnded(scene::Touch* touch) {
  scene::RefPtr<scene::ControlButton> touched = m_touched;
  if (touched) {
    touched->setVisible(true);
    if (m_dragTarget >= 0) {
      // The dragged preview, hidden until now, snaps into the slot it was dropped on.
      touched->setPosition(m_slots[std::size_t(m_dragTarget)]);
      // A drop where the drag began changes nothing, unless an earlier drop still waits.
      if (m_dragTarget != m_dragStart || m_commitPending) scheduleCommit();
    }
    touched->touchEnded(touch);
  }
  forgetDrag();
}

void BrushesBar::touchCancelled(scene::Touch* touch) {
  // abandonDrag reads m_touched, so it must run before forgetDrag clears it; the local copy still
  // receives the cancel.
  scene::RefPtr<scene::ControlButton> touched = m_touched;
  abandonDrag();
  if (touched) touched->touchCancelled(touch);
  forgetDrag();
}

// Off stage no touch ends and no action runs: a drag under way is abandoned, and a waiting
// commit is written now rather than when the bar shows again.
void BrushesBar::onExit() {
  if (m_touched) {
    abandonDrag();
    m_touched->setHighlighted(false);
    forgetDrag();
  }
  // The scheduled action is stopped first so the commit never runs twice.
  if (m_commitPending) {
    stopActionByTag(kCommitActionTag);
    commit();
  }
  CIBar::onExit();
}

// Back to the order before this drag, every preview shown; an earlier drop's commit resumes.
void BrushesBar::abandonDrag() {
  // m_dragStart is set only between startDrag and forgetDrag.
  if (m_dragStart >= 0) {
    m_order = m_orderBeforeDrag;
    placeInSlots(false, 0, int(m_slots.size()) - 1);
    // An earlier drop's commit restarts its full 0.9 s wait.
    if (m_commitPending) scheduleCommit();
  }
  if (m_touched) m_touched->setVisible(true);
}

void BrushesBar::startDrag(scene::ControlButton* preview) {
  // Only the chosen preview, held by this bar's own touch, can be dragged, with one ghost at a
  // time. A preview must therefore be tapped before it can be dragged.
  if (m_ghost || preview->tag() != m_selected || preview != m_touched.get()) return;
  const auto slot = std::find(m_order.begin(), m_order.end(), preview->tag());
  if (slot == m_order.end()) return;
  const int k = int(slot - m_order.begin());
  m_ghost = interfaceScale9(m_names[std::size_t(preview->tag())] + "_prev.png");
  // The ghost is drawn at 0.45 scale and half-opaque, 128 of 255.
  m_ghost->setScale(0.45f);
  m_ghost->setOpacity(128);
  m_ghost->setPosition(preview->position());
  addChild(m_ghost);
  preview->setVisible(false);
  // The drag starts and targets the same slot until the finger crosses into another one.
  m_dragStart = m_dragTarget = k;
  m_orderBeforeDrag = m_order;
  // A commit still waiting would write half of this drag: it waits for the drop instead.
  stopActionByTag(kCommitActionTag);
}

void BrushesBar::reorderTo(float x) {
  const int j = m_dragTarget;
  const int n = int(std::min(m_order.size(), m_slots.size()));
  if (j < 0 || n == 0) return;
  const int m = n - 1;
  int c = 0;
  for (int i = 0; i < m; ++i) {
    if (m_slots[std::size_t(i)].x < x && x < m_slots[std::size_t(i) + 1].x) c = i;
  }
  // With slots at x 110, 160, 210 and 260, x 175 lies between 160 and 210 and gives slot 1. x 300
  // lies past the last slot and gives 3. x 90 matches no gap and stays at 0.
  const int target = x > m_slots[std::size_t(m)].x ? m : c;
  if (target == j) return;
  const int dragged = m_order[std::size_t(j)];
  // Order {0,1,2,3} with j 0 and target 2 becomes {1,2,0,3}, and slots 0 to 1 glide.
  m_order.erase(m_order.begin() + j);
  m_order.insert(m_order.begin() + target, dragged);
  // The dragged preview is hidden: it is placed at the drop.
  if (j < target) placeInSlots(true, j, target - 1);
  else placeInSlots(true, target + 1, j);
  m_dragTarget = target;
}

void BrushesBar::scheduleCommit() {
  stopActionByTag(kCommitActionTag);
  // Any earlier wait is replaced, so only one commit is ever pending.
  m_commitPending = true;
  scene::Action* commit =
      scene::Sequence::create({scene::DelayTime::create(0.9f), scene::CallFunc::create(this, &BrushesBar::commit)});
  commit->setTag(kCommitActionTag);
  runAction(commit);
}

void BrushesBar::commit() {
  m_commitPending = false;
  // Snaps any preview still gliding, so the bar matches what is written.
  placeInSlots(false, 0, int(m_slots.size()) - 1);
  std::vector<std::string> names;
  names.reserve(m_names.size());
  for (std::size_t a = 0; a < m_names.size(); ++a) {
    // Slot a gets the name of favourite m_order[a]. Names {A,B,C} with order {2,0,1} write
    // {C,A,B}. m_names and the tags stay unchanged, so m_selected still names the same favourite.
    names.push_back(a < m_order.size() ? m_names[std::size_t(m_order[a])] : m_names[a]);
  }
  writeBrushNames(m_path, names);
}

void BrushesBar::forgetDrag() {
  // Clears the touch and both drag indices and removes the ghost; an empty state needs no other
  // steps.
  m_touched = {};
  m_dragStart = m_dragTarget = -1;
  if (m_ghost) {
    removeChild(m_ghost, true);
    m_ghost = nullptr;
  }
}

}  // namespace tools
