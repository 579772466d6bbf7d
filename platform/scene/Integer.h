#pragma once
// A int in a Ref, for notification payloads and dictionaries.

#include "Ref.h"

namespace scene {

class Integer : public Ref {
 public:
  static Integer* create(int value) { return autoreleased(new Integer(value)); }
  explicit Integer(int value) : m_value(value) {}
  int value() const { return m_value; }

 private:
  int m_value;
};

}  // namespace scene
