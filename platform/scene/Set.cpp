/*
 * Keeps objects in a vector and compares them by address with a linear search; add ignores null
 * and duplicates, and remove drops the match or does nothing.
 */
#include "Set.h"

#include <algorithm>

namespace scene {

void Set::add(Ref* object) {
  if (object && !contains(object)) m_objects.emplace_back(object);
}

void Set::remove(Ref* object) {
  auto it = std::find_if(m_objects.begin(), m_objects.end(), [&](const RefPtr<Ref>& o) { return o.get() == object; });
  if (it != m_objects.end()) m_objects.erase(it);
}

bool Set::contains(const Ref* object) const {
  return std::any_of(m_objects.begin(), m_objects.end(), [&](const RefPtr<Ref>& o) { return o.get() == object; });
}

}  // namespace scene
