/*
 * Scans the entries in order. set replaces an existing key's value where it stands, or else
 * appends. remove erases every entry with that key. get returns null when the key is absent.
 */
#include "Dictionary.h"

#include <algorithm>

namespace scene {

void Dictionary::set(std::string_view key, Ref* value) {
  for (auto& [k, v] : m_entries) {
    if (k == key) {
      v = RefPtr<Ref>(value);
      return;
    }
  }
  m_entries.emplace_back(std::string(key), RefPtr<Ref>(value));
}

void Dictionary::remove(std::string_view key) {
  std::erase_if(m_entries, [&](const auto& entry) { return entry.first == key; });
}

Ref* Dictionary::get(std::string_view key) const {
  for (const auto& [k, v] : m_entries) {
    if (k == key) return v.get();
  }
  return nullptr;
}

}  // namespace scene
