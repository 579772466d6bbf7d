#pragma once
// The objects whose reference is released at the next drain (after each frame).

#include <vector>

namespace scene {

class Ref;

class AutoreleasePool {
 public:
  static AutoreleasePool& shared();

  void add(Ref* object) { m_objects.push_back(object); }
  // Releases each object once per time it was added; objects autoreleased meanwhile go too.
  void drain();
  bool contains(const Ref* object) const;
  std::size_t size() const { return m_objects.size(); }

 private:
  std::vector<Ref*> m_objects;
};

}  // namespace scene
