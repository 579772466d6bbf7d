/*
 * Keeps delegate entries in one list sorted by priority and routes each phase of a touch set
 * through them. dispatch() counts its nesting in m_dispatching. While that count is non-zero,
 * removals only mark entries and additions wait in m_pending, so the index loops never see the
 * list change beneath them. When the outermost dispatch ends, settle() drops the marked entries
 * and inserts the pending ones in order. Targeted entries record the touches they accepted at
 * Began, and only those touches reach them in later phases.
 */
#include "TouchDispatcher.h"

#include <algorithm>

#include "Set.h"
#include "Touch.h"
#include "TouchDelegate.h"

namespace scene {


void TouchDispatcher::insert(std::unique_ptr<Entry> entry) {
  if (m_dispatching > 0) {
    m_pending.push_back(std::move(entry));
    m_unsettled = true;
    return;
  }
  const int priority = entry->priority;
  // The new entry goes before the first entry of equal or higher priority, so it comes ahead of
  // older registrations with the same priority; for example, with priorities 0,5,5 a new 5 lands
  // at index 1.
  auto at = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->priority >= priority; });
  m_entries.insert(at, std::move(entry));
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches) {
  // Removing first makes a repeat registration replace the old entry rather than add a second one.
  removeDelegate(delegate);
  insert(std::make_unique<Entry>(
      Entry{delegate, RefPtr<Ref>(dynamic_cast<Ref*>(delegate)), priority, true, swallowsTouches, ++m_order, false, {}}));
}

void TouchDispatcher::addStandardDelegate(TouchDelegate* delegate, int priority) {
  removeDelegate(delegate);
  insert(std::make_unique<Entry>(
      Entry{delegate, RefPtr<Ref>(dynamic_cast<Ref*>(delegate)), priority, false, false, ++m_order, false, {}}));
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
  // Pending entries are searched as well, so a delegate that is added and removed within one
  // dispatch is never inserted.
  for (auto* list : {&m_entries, &m_pending}) {
    for (auto& e : *list) {
      if (e->delegate == delegate && !e->removed) {
        e->removed = true;
        m_unsettled = true;
      }
    }
  }
  if (m_dispatching == 0) settle();
}

void TouchDispatcher::removeAllDelegates() {
  for (auto* list : {&m_entries, &m_pending}) {
    for (auto& e : *list) e->removed = true;
  }
  m_unsettled = true;
  if (m_dispatching == 0) settle();
}

bool TouchDispatcher::hasDelegate(const TouchDelegate* delegate) const {
  for (const auto* list : {&m_entries, &m_pending}) {
    for (const auto& e : *list) {
      if (!e->removed && e->delegate == delegate) return true;
    }
  }
  return false;
}

void TouchDispatcher::settle() {
  // Most dispatches add and remove nothing: skip the walk over every entry.
  if (!m_unsettled) return;
  m_unsettled = false;
  // Entries leave the lists before they are destroyed: releasing a delegate may call back here.
  std::vector<std::unique_ptr<Entry>> dropped;
  std::vector<std::unique_ptr<Entry>> pending;
  // Taken out first, so insert() (with m_dispatching at zero) puts each entry straight into
  // m_entries.
  pending.swap(m_pending);
  for (auto& e : m_entries) {
    if (e->removed) dropped.push_back(std::move(e));
  }
  // The moved-from slots are null; erasing them closes the gaps and keeps the order.
  std::erase(m_entries, nullptr);
  for (auto& e : pending) {
    if (e->removed) {
      dropped.push_back(std::move(e));
    } else {
      insert(std::move(e));
    }
  }
}

void TouchDispatcher::dispatch(Phase phase, Set* touches) {
  if (!touches || touches->empty()) return;
  ++m_dispatching;
  // keep holds the set alive in case a delegate releases it during the dispatch.
  RefPtr<Set> keep(touches);
  RefPtr<Set> unswallowed(new Set);
  unswallowed->release();  // the RefPtr holds the one reference

  for (const auto& object : touches->objects()) {
    auto* touch = static_cast<Touch*>(object.get());
    bool swallowed = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      Entry* e = m_entries[i].get();
      if (!e->targeted || e->removed) continue;
      if (phase == Phase::Began) {
        if (!e->delegate->touchBegan(touch)) continue;
        // A delegate that removed itself inside touchBegan records no claim.
        if (!e->removed) e->claimed.push_back(touch);
      } else {
        auto claim = std::find(e->claimed.begin(), e->claimed.end(), touch);
        if (claim == e->claimed.end()) continue;
        // Moved keeps the claim for later phases; Ended and Cancelled end it.
        if (phase != Phase::Moved) e->claimed.erase(claim);
        switch (phase) {
          case Phase::Moved: e->delegate->touchMoved(touch); break;
          case Phase::Ended: e->delegate->touchEnded(touch); break;
          default: e->delegate->touchCancelled(touch); break;
        }
      }
      // Only a delegate that took the touch gets here. A swallowing one keeps the touch from later
      // targeted delegates and from the standard ones.
      if (e->swallows) {
        swallowed = true;
        break;
      }
    }
    if (!swallowed) unswallowed->add(touch);
  }

  // When every touch was swallowed, no standard delegate is called.
  for (std::size_t i = 0; i < m_entries.size() && !unswallowed->empty(); ++i) {
    Entry* e = m_entries[i].get();
    if (e->targeted || e->removed) continue;
    switch (phase) {
      case Phase::Began: e->delegate->touchesBegan(unswallowed.get()); break;
      case Phase::Moved: e->delegate->touchesMoved(unswallowed.get()); break;
      case Phase::Ended: e->delegate->touchesEnded(unswallowed.get()); break;
      case Phase::Cancelled: e->delegate->touchesCancelled(unswallowed.get()); break;
    }
  }
  // Only the outermost dispatch settles; a nested dispatch started by a delegate leaves the lists
  // as they are.
  if (--m_dispatching == 0) settle();
}

}  // namespace scene
