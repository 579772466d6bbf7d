#pragma once
// The scene notification bus: observers by name, called synchronously in registration order.
// Targets are not retained: an observer removes itself before it goes. A null target counts as
// a registration but is never called. A post hands each observer the posted object, or its own
// object when the post has none; there is no filtering by object.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scene {

class Ref;

class NotificationCenter {
 public:
  static NotificationCenter& shared();

  // A second registration of the same target and name is ignored.
  template <class T>
  void addObserver(T* target, void (T::*handler)(Ref*), std::string_view name, Ref* object = nullptr) {
    add(target, target ? std::function<void(Ref*)>([target, handler](Ref* o) { (target->*handler)(o); })
                       : std::function<void(Ref*)>(),
        name, object);
  }
  // Removes the first observer with this target and name (null targets included).
  void removeObserver(const void* target, std::string_view name);
  // Removes every observer of the target; the number removed.
  int removeAllObservers(const void* target);
  // Observers added during the post are not called by it; ones removed are not called later in it.
  void post(std::string_view name, Ref* object = nullptr);
  // Drops every observer (the director's purge).
  void clear();
  std::size_t observerCount() const { return m_observers.size(); }

 private:
  struct Observer {
    const void* target;
    std::function<void(Ref*)> handler;
    std::string name;
    Ref* object;
    bool removed = false;
  };

  void add(const void* target, std::function<void(Ref*)> handler, std::string_view name, Ref* object);

  std::vector<std::shared_ptr<Observer>> m_observers;
};

}  // namespace scene
