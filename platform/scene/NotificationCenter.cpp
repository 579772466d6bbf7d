/*
 * Observers are kept as shared pointers so that post() can hold its own copy of the matching ones.
 * Removal sets an observer's removed flag before erasing it, and post() checks that flag, so a
 * handler may add or remove observers while a post is running.
 */
#include "NotificationCenter.h"

#include <algorithm>

#include "Ref.h"

namespace scene {

NotificationCenter& NotificationCenter::shared() {
  static NotificationCenter center;
  return center;
}

void NotificationCenter::add(const void* target, std::function<void(Ref*)> handler, std::string_view name,
                             Ref* object) {
  // A target and name already present keep their first handler and object.
  for (const auto& o : m_observers) {
    if (o->target == target && o->name == name) return;
  }
  m_observers.push_back(std::make_shared<Observer>(Observer{target, std::move(handler), std::string(name), object}));
}

void NotificationCenter::removeObserver(const void* target, std::string_view name) {
  auto it = std::find_if(m_observers.begin(), m_observers.end(),
                         [&](const auto& o) { return o->target == target && o->name == name; });
  if (it == m_observers.end()) return;
  (*it)->removed = true;
  m_observers.erase(it);
}

int NotificationCenter::removeAllObservers(const void* target) {
  int removed = 0;
  std::erase_if(m_observers, [&](const auto& o) {
    if (o->target != target) return false;
    o->removed = true;
    ++removed;
    return true;
  });
  return removed;
}

void NotificationCenter::post(std::string_view name, Ref* object) {
  // Handlers may change m_observers, so iterating it directly could be invalidated.
  std::vector<std::shared_ptr<Observer>> called;
  for (const auto& o : m_observers) {
    // A null target was stored with an empty handler, so it is never put in the call list.
    if (o->name == name && o->target) called.push_back(o);
  }
  for (const auto& o : called) {
    if (!o->removed) o->handler(object ? object : o->object);
  }
}

void NotificationCenter::clear() {
  for (const auto& o : m_observers) o->removed = true;
  m_observers.clear();
}

}  // namespace scene
