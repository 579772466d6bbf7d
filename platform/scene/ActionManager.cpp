/*
 * Each entry pairs an action with its node and holds references to both. Removal only marks the
 * entry and stops its action. Marked entries are erased by collect, which waits until update has
 * finished its pass. Entries added during update are fresh and get their first step on the next
 * frame.
 */
#include "ActionManager.h"

#include <algorithm>

#include "Action.h"
#include "Node.h"

namespace scene {

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  auto entry = std::make_shared<Entry>(Entry{RefPtr<Action>(action), RefPtr<Node>(target), paused});
  entry->fresh = m_updating;
  m_entries.push_back(entry);
  action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
  for (auto& e : m_entries) {
    if (!e->removed && e->action.get() == action) {
      e->removed = true;
      e->action->stop();
    }
  }
  // Inside update, the marked entry stays in place until update collects it at its end.
  if (!m_updating) collect();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
  // Stopping may release the last other reference to the node: hold it meanwhile.
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const auto e = m_entries[i];
    if (!e->removed && e->target.get() == target) {
      e->removed = true;
      e->action->stop();
    }
  }
  if (!m_updating) collect();
}

void ActionManager::removeAllActions() {
  // Loops by index, not iterator: stop may reach back into this manager and change the vector.
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const auto e = m_entries[i];
    if (!e->removed) {
      e->removed = true;
      e->action->stop();
    }
  }
  if (!m_updating) collect();
}

void ActionManager::pauseTarget(const Node* target) {
  for (auto& e : m_entries) {
    if (e->target.get() == target) e->paused = true;
  }
}

void ActionManager::resumeTarget(const Node* target) {
  for (auto& e : m_entries) {
    if (e->target.get() == target) e->paused = false;
  }
}

std::size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
  return std::size_t(std::count_if(m_entries.begin(), m_entries.end(),
                                   [&](const auto& e) { return !e->removed && e->target.get() == target; }));
}

Action* ActionManager::actionByTag(int tag, const Node* target) const {
  for (const auto& e : m_entries) {
    if (!e->removed && e->target.get() == target && e->action->tag() == tag) return e->action.get();
  }
  return nullptr;
}

void ActionManager::collect() {
  // Take the dropped entries out first: their release may reach back into this manager.
  std::vector<std::shared_ptr<Entry>> kept, dropped;
  for (auto& e : m_entries) (e->removed ? dropped : kept).push_back(e);
  m_entries.swap(kept);
}

bool ActionManager::update(float dt) {
  m_updating = true;
  bool stepped = false;
  // The count is taken before the loop, so entries that steps append fall past it and are not
  // stepped this frame.
  const std::size_t count = m_entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A copy keeps the entry alive while a step adds or removes entries.
    const std::shared_ptr<Entry> e = m_entries[i];
    if (e->removed || e->paused || e->fresh) continue;
    e->action->step(dt);
    stepped = true;
    // If a step removed its own entry, that entry was already stopped, so no entry is stopped
    // twice.
    if (!e->removed && e->action->isDone()) {
      e->removed = true;
      e->action->stop();
    }
  }
  for (auto& e : m_entries) e->fresh = false;
  m_updating = false;
  // Collecting comes after the flag is cleared, so removals made during the steps take effect only
  // here.
  collect();
  return stepped;
}

}  // namespace scene
