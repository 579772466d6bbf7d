#pragma once
// A bool in a Ref, for notification payloads and dictionaries.

#include "Ref.h"

namespace scene {

class Bool : public Ref {
 public:
  static Bool* create(bool value) { return autoreleased(new Bool(value)); }
  explicit Bool(bool value) : m_value(value) {}
  bool value() const { return m_value; }

 private:
  bool m_value;
};

}  // namespace scene
