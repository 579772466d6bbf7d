#pragma once
// The window-level notification centre shared by the shell and the focus plug-in: observers by
// (target, name), called in registration order with a QVariant payload.
//
// Any thread may register, remove and post. Registration and posting take one mutex; delivery
// runs on the posting thread, outside the mutex, over a snapshot of the name's observers taken at
// the post. So an observer added during a post is not called by it, and one removed during a post
// (on any thread) is not called later in it. An owner whose threads post to it joins them before
// it removes its observers: a removal does not wait for a call already running on another thread.
//
// Payloads: "openImage" carries a QByteArrayList of absolute paths as the system's bytes (which
// need not be UTF-8; a QStringList is taken too, for names Qt can hold); dictionaries are
// QVariantMaps; numbers are double where the values are fractional, int for tags, codes and sizes.

#include <QVariant>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class WindowNotificationCenter {
 public:
  using Callback = std::function<void(const QVariant& object)>;

  // The process's centre; never destroyed.
  static WindowNotificationCenter& shared();

  WindowNotificationCenter() = default;
  WindowNotificationCenter(const WindowNotificationCenter&) = delete;
  WindowNotificationCenter& operator=(const WindowNotificationCenter&) = delete;

  // A second registration of the same target and name is ignored.
  void addObserver(const void* target, std::string_view name, Callback callback);
  template <class T>
  void addObserver(T* target, std::string_view name, void (T::*handler)(const QVariant&)) {
    addObserver(static_cast<const void*>(target), name,
                [target, handler](const QVariant& o) { (target->*handler)(o); });
  }
  void removeObserver(const void* target, std::string_view name);
  // Removes every observer of the target; the number removed.
  int removeObservers(const void* target);

  void post(std::string_view name, const QVariant& object = QVariant());

  // Runs hook once, when the name gets its first observer: on the registering thread, after the
  // registration, outside the mutex; at once when the name already has one. A later hook for the
  // same name replaces one that has not fired.
  void setFirstObserverHook(std::string_view name, std::function<void()> hook);
  // Drops the name's hook if it has not fired.
  void removeFirstObserverHook(std::string_view name);

  bool hasObservers(std::string_view name) const;
  // The names the target observes, in registration order.
  std::vector<std::string> observedNames(const void* target) const;
  std::size_t observerCount() const;

 private:
  struct Observer;
  using ObserverList = std::vector<std::shared_ptr<Observer>>;
  // Posts copy the pointer, never the list: lists are replaced, not changed.
  using ListPtr = std::shared_ptr<const ObserverList>;

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  bool removeLocked(const void* target, std::string_view name);

  mutable std::mutex m_mutex;
  std::unordered_map<std::string, ListPtr, NameHash, std::equal_to<>> m_lists;
  std::unordered_map<std::string, std::function<void()>, NameHash, std::equal_to<>> m_hooks;
  std::uint64_t m_nextSequence = 0;
};
