#pragma once
// String keys to objects, in insertion order; holds a reference to each value. A missing key or
// a value of another type reads as null.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Ref.h"
#include "RefPtr.h"

namespace scene {

class Dictionary : public Ref {
 public:
  static Dictionary* create() { return autoreleased(new Dictionary); }

  // Replaces the value of an existing key in place.
  void set(std::string_view key, Ref* value);
  void remove(std::string_view key);
  Ref* get(std::string_view key) const;
  template <class T>
  T* get(std::string_view key) const {
    return dynamic_cast<T*>(get(key));
  }
  std::size_t count() const { return m_entries.size(); }
  const std::vector<std::pair<std::string, RefPtr<Ref>>>& entries() const { return m_entries; }

 private:
  std::vector<std::pair<std::string, RefPtr<Ref>>> m_entries;
};

}  // namespace scene
