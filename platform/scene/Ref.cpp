#include "Ref.h"

#include <algorithm>
#include <cassert>

#include "AutoreleasePool.h"

namespace scene {

void Ref::release() {
  assert(m_count > 0 && "Ref released more often than retained");
  if (--m_count == 0) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::shared().add(this);
  return this;
}

AutoreleasePool& AutoreleasePool::shared() {
  // Never destroyed: objects left in it at exit are the host's to purge first.
  static auto* pool = new AutoreleasePool;
  return *pool;
}

void AutoreleasePool::drain() {
  while (!m_objects.empty()) {
    std::vector<Ref*> objects;
    objects.swap(m_objects);
    for (Ref* object : objects) object->release();
  }
}

bool AutoreleasePool::contains(const Ref* object) const {
  return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

}  // namespace scene
