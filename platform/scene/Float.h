#pragma once
// A float in a Ref, for notification payloads and dictionaries.

#include "Ref.h"

namespace scene {

class Float : public Ref {
 public:
  static Float* create(float value) { return autoreleased(new Float(value)); }
  explicit Float(float value) : m_value(value) {}
  float value() const { return m_value; }

 private:
  float m_value;
};

}  // namespace scene
