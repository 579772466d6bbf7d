#pragma once
// Holds one reference to a Ref for as long as it lives.

#include <utility>

#include "Ref.h"

namespace scene {

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  // Takes a reference of its own.
  RefPtr(T* object) : m_object(object) {
    if (m_object) m_object->retain();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.m_object) {}
  RefPtr(RefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ~RefPtr() { reset(); }
  RefPtr& operator=(RefPtr other) {
    std::swap(m_object, other.m_object);
    return *this;
  }

  // Takes over a reference the caller owns (an owned create), without retaining.
  static RefPtr adopt(T* object) {
    RefPtr p;
    p.m_object = object;
    return p;
  }

  void reset() {
    if (T* object = std::exchange(m_object, nullptr)) object->release();
  }
  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.m_object == b.m_object; }

 private:
  T* m_object = nullptr;
};

}  // namespace scene
