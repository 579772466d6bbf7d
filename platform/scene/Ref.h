#pragma once
// Reference counting of scene objects (main thread only). An object starts with count 1, owned
// by its maker; autorelease() hands that reference to the pool, which the director drains after
// each frame.

namespace scene {

class Ref {
 public:
  virtual ~Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  void retain() { ++m_count; }
  // Deletes the object when the count reaches 0.
  void release();
  // The pool releases the object once at its next drain.
  Ref* autorelease();
  unsigned referenceCount() const { return m_count; }

 protected:
  Ref() = default;

 private:
  unsigned m_count = 1;
};

// For create() functions: the new object, autoreleased.
template <class T>
T* autoreleased(T* object) {
  object->autorelease();
  return object;
}

}  // namespace scene
