#include "TouchDispatcher.h"

#include <algorithm>

#include "Set.h"
#include "Touch.h"
#include "TouchDelegate.h"

namespace scene {


void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches) {
  removeDelegate(delegate);
  auto entry = std::make_shared<Entry>(
      Entry{delegate, RefPtr<Ref>(dynamic_cast<Ref*>(delegate)), priority, true, swallowsTouches, ++m_order, false, {}});
  auto at = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->priority >= priority; });
  m_entries.insert(at, std::move(entry));
}

void TouchDispatcher::addStandardDelegate(TouchDelegate* delegate, int priority) {
  removeDelegate(delegate);
  auto entry =
      std::make_shared<Entry>(Entry{delegate, RefPtr<Ref>(dynamic_cast<Ref*>(delegate)), priority, false, false, ++m_order, false, {}});
  auto at = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->priority >= priority; });
  m_entries.insert(at, std::move(entry));
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
  std::vector<std::shared_ptr<Entry>> dropped;
  std::vector<std::shared_ptr<Entry>> kept;
  for (auto& e : m_entries) {
    if (e->delegate == delegate) {
      e->removed = true;
      dropped.push_back(e);
    } else {
      kept.push_back(e);
    }
  }
  m_entries.swap(kept);
}

void TouchDispatcher::removeAllDelegates() {
  std::vector<std::shared_ptr<Entry>> dropped;
  dropped.swap(m_entries);
  for (auto& e : dropped) e->removed = true;
}

bool TouchDispatcher::hasDelegate(const TouchDelegate* delegate) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->delegate == delegate; });
}

void TouchDispatcher::dispatch(Phase phase, Set* touches) {
  if (!touches || touches->empty()) return;
  const std::vector<std::shared_ptr<Entry>> entries = m_entries;
  RefPtr<Set> keep(touches);
  RefPtr<Set> unswallowed(new Set);
  unswallowed->release();  // the RefPtr holds the one reference

  for (const auto& object : touches->objects()) {
    auto* touch = static_cast<Touch*>(object.get());
    bool swallowed = false;
    for (const auto& e : entries) {
      if (!e->targeted || e->removed) continue;
      if (phase == Phase::Began) {
        if (!e->delegate->touchBegan(touch)) continue;
        if (!e->removed) e->claimed.push_back(touch);
      } else {
        auto claim = std::find(e->claimed.begin(), e->claimed.end(), touch);
        if (claim == e->claimed.end()) continue;
        if (phase != Phase::Moved) e->claimed.erase(claim);
        switch (phase) {
          case Phase::Moved: e->delegate->touchMoved(touch); break;
          case Phase::Ended: e->delegate->touchEnded(touch); break;
          default: e->delegate->touchCancelled(touch); break;
        }
      }
      if (e->swallows) {
        swallowed = true;
        break;
      }
    }
    if (!swallowed) unswallowed->add(touch);
  }

  if (unswallowed->empty()) return;
  for (const auto& e : entries) {
    if (e->targeted || e->removed) continue;
    switch (phase) {
      case Phase::Began: e->delegate->touchesBegan(unswallowed.get()); break;
      case Phase::Moved: e->delegate->touchesMoved(unswallowed.get()); break;
      case Phase::Ended: e->delegate->touchesEnded(unswallowed.get()); break;
      case Phase::Cancelled: e->delegate->touchesCancelled(unswallowed.get()); break;
    }
  }
}

}  // namespace scene
