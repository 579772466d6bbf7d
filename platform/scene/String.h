#pragma once
// A string in a Ref, for notification payloads and dictionaries.

#include <string>

#include "Ref.h"

namespace scene {

class String : public Ref {
 public:
  static String* create(std::string value) { return autoreleased(new String(std::move(value))); }
  explicit String(std::string value) : m_value(std::move(value)) {}
  const std::string& value() const { return m_value; }

 private:
  std::string m_value;
};

}  // namespace scene
