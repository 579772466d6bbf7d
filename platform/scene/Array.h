/*
 * Entries are RefPtrs, so add takes a reference and removeAt or clear gives it back; create hands
 * out an autoreleased array.
 */
#pragma once
// An ordered list of objects; holds a reference to each.

#include <vector>

#include "Ref.h"
#include "RefPtr.h"

namespace scene {

class Array : public Ref {
 public:
  static Array* create() { return autoreleased(new Array); }

  void add(Ref* object) { m_objects.emplace_back(object); }
  // No bounds check: an index at or past count is undefined, unlike at, where vector::at throws
  // std::out_of_range.
  void removeAt(std::size_t index) { m_objects.erase(m_objects.begin() + std::ptrdiff_t(index)); }
  void clear() { m_objects.clear(); }
  Ref* at(std::size_t index) const { return m_objects.at(index).get(); }
  std::size_t count() const { return m_objects.size(); }
  auto begin() const { return m_objects.begin(); }
  auto end() const { return m_objects.end(); }

 private:
  std::vector<RefPtr<Ref>> m_objects;
};

}  // namespace scene
