#pragma once
// A set of objects in insertion order; holds a reference to each.

#include <vector>

#include "Ref.h"
#include "RefPtr.h"

namespace scene {

class Set : public Ref {
 public:
  static Set* create() { return autoreleased(new Set); }

  // An object already in the set is not added twice.
  void add(Ref* object);
  void remove(Ref* object);
  bool contains(const Ref* object) const;
  std::size_t count() const { return m_objects.size(); }
  bool empty() const { return m_objects.empty(); }
  // The first object in insertion order, or null.
  Ref* anyObject() const { return m_objects.empty() ? nullptr : m_objects.front().get(); }
  const std::vector<RefPtr<Ref>>& objects() const { return m_objects; }

  auto begin() const { return m_objects.begin(); }
  auto end() const { return m_objects.end(); }

 private:
  std::vector<RefPtr<Ref>> m_objects;
};

}  // namespace scene
