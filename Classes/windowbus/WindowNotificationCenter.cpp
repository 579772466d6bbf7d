/*
 * Keeps, for each name, an immutable observer list behind a shared pointer. Every change builds a
 * new list under m_mutex and swaps it in, and post copies only the pointer before calling out
 * without the lock. The removed flag reaches posts still looping over an old list. A name with no
 * observers has no entry, which is what hasObservers and the first-observer hooks test. Sequence
 * numbers, unique across names, give observedNames its registration order.
 */
#include "WindowNotificationCenter.h"

#include <algorithm>
#include <atomic>

struct WindowNotificationCenter::Observer {
  const void* target;
  Callback callback;
  std::uint64_t sequence;
  // Set under the mutex at removal and read by posts without it, hence atomic.
  std::atomic<bool> removed{false};
};

WindowNotificationCenter& WindowNotificationCenter::shared() {
  // Function-local static initialisation is thread-safe, so concurrent first calls share one
  // centre.
  static auto* center = new WindowNotificationCenter;
  return *center;
}

void WindowNotificationCenter::addObserver(const void* target, std::string_view name, Callback callback) {
  std::function<void()> hook;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_lists.find(name);
    // An empty list is made on the name's first registration; the new observer always goes in,
    // because an empty list holds no duplicate.
    if (it == m_lists.end()) it = m_lists.emplace(std::string(name), std::make_shared<const ObserverList>()).first;
    const ObserverList& current = *it->second;
    for (const auto& o : current) {
      if (o->target == target) return;
    }
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->callback = std::move(callback);
    observer->sequence = m_nextSequence++;
    // Copy, then push: a post holding the old list keeps seeing it unchanged.
    auto list = std::make_shared<ObserverList>(current);
    list->push_back(std::move(observer));
    it->second = std::move(list);
    if (auto h = m_hooks.find(name); h != m_hooks.end()) {
      // The hook is taken out under the lock and run after it, so it may itself register, post or
      // remove without deadlocking on the non-recursive mutex. Erasing it makes it fire once.
      hook = std::move(h->second);
      m_hooks.erase(h);
    }
  }
  if (hook) hook();
}

bool WindowNotificationCenter::removeLocked(const void* target, std::string_view name) {
  auto it = m_lists.find(name);
  if (it == m_lists.end()) return false;
  const ObserverList& current = *it->second;
  auto found = std::find_if(current.begin(), current.end(), [&](const auto& o) { return o->target == target; });
  if (found == current.end()) return false;
  (*found)->removed.store(true);
  if (current.size() == 1) {
    // Removing the last observer drops the name's entry, so hasObservers turns false and a new
    // hook can be stored.
    m_lists.erase(it);
    return true;
  }
  auto list = std::make_shared<ObserverList>();
  list->reserve(current.size() - 1);
  for (const auto& o : current) {
    if (o != *found) list->push_back(o);
  }
  it->second = std::move(list);
  return true;
}

void WindowNotificationCenter::removeObserver(const void* target, std::string_view name) {
  std::lock_guard lock(m_mutex);
  removeLocked(target, name);
}

int WindowNotificationCenter::removeObservers(const void* target) {
  std::lock_guard lock(m_mutex);
  // Names are gathered first because removeLocked replaces or erases map entries, which would
  // break the loop over m_lists. Each name appears at most once, since a target registers only
  // once per name.
  std::vector<std::string> names;
  for (const auto& [name, list] : m_lists) {
    for (const auto& o : *list) {
      if (o->target == target) names.push_back(name);
    }
  }
  for (const auto& name : names) removeLocked(target, name);
  return int(names.size());
}

void WindowNotificationCenter::post(std::string_view name, const QVariant& object) {
  ListPtr list;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_lists.find(name);
    if (it == m_lists.end()) return;
    list = it->second;
  }
  // Callbacks run without the lock, so they may register, remove or post. A post made from inside
  // one is delivered before this loop goes on.
  for (const auto& o : *list) {
    if (!o->removed.load(std::memory_order_acquire)) o->callback(object);
  }
}

void WindowNotificationCenter::setFirstObserverHook(std::string_view name, std::function<void()> hook) {
  {
    std::lock_guard lock(m_mutex);
    // The test and the store share the lock, so no registration can slip between them; otherwise
    // the hook runs here, outside the lock.
    if (m_lists.find(name) == m_lists.end()) {
      m_hooks.insert_or_assign(std::string(name), std::move(hook));
      return;
    }
  }
  hook();
}

void WindowNotificationCenter::removeFirstObserverHook(std::string_view name) {
  std::lock_guard lock(m_mutex);
  if (auto it = m_hooks.find(name); it != m_hooks.end()) m_hooks.erase(it);
}

bool WindowNotificationCenter::hasObservers(std::string_view name) const {
  std::lock_guard lock(m_mutex);
  return m_lists.find(name) != m_lists.end();
}

std::vector<std::string> WindowNotificationCenter::observedNames(const void* target) const {
  std::vector<std::pair<std::uint64_t, std::string>> found;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [name, list] : m_lists) {
      for (const auto& o : *list) {
        if (o->target == target) found.emplace_back(o->sequence, name);
      }
    }
  }
  // Sequences are unique, so the pairs sort by registration order alone.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& [sequence, name] : found) names.push_back(std::move(name));
  return names;
}

std::size_t WindowNotificationCenter::observerCount() const {
  std::lock_guard lock(m_mutex);
  std::size_t count = 0;
  for (const auto& [name, list] : m_lists) count += list->size();
  return count;
}
