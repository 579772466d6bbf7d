/*
 * Records bus posts as text. The constructor registers one Listener per name with the shared
 * notification center, each turning the posted object into a line through describe(), and the
 * destructor removes every listener from the center again.
 */
#include "BusRecorder.h"

#include <cstdio>

#include "Bool.h"
#include "Dictionary.h"
#include "Float.h"
#include "Integer.h"
#include "NotificationCenter.h"
#include "String.h"

namespace tooltest {

struct BusRecorder::Listener {
  BusRecorder* recorder;
  std::string name;
  void heard(scene::Ref* object) {
    std::string line = name;
    const std::string payload = describe(object);
    // A post without a payload, or with one that prints empty, leaves just the name.
    if (!payload.empty()) line += " " + payload;
    recorder->m_lines.push_back(line);
  }
};

BusRecorder::BusRecorder(std::initializer_list<std::string> names) {
  for (const std::string& name : names) {
    // Each listener has its own heap block, so the address the center holds stays put while the
    // vector grows.
    m_listeners.push_back(std::make_unique<Listener>(Listener{this, name}));
    scene::NotificationCenter::shared().addObserver(m_listeners.back().get(), &Listener::heard, name);
  }
}

BusRecorder::~BusRecorder() {
  for (auto& listener : m_listeners) scene::NotificationCenter::shared().removeAllObservers(listener.get());
}

std::string BusRecorder::describe(const scene::Ref* object) {
  if (!object) return {};
  if (auto* i = dynamic_cast<const scene::Integer*>(object)) return std::to_string(i->value());
  if (auto* f = dynamic_cast<const scene::Float*>(object)) {
    char text[32];
    // %g keeps six significant digits: 1.5 prints as 1.5, 150 as 150, 0.1234567 as 0.123457.
    std::snprintf(text, sizeof text, "%g", double(f->value()));
    return text;
  }
  if (auto* s = dynamic_cast<const scene::String*>(object)) return s->value();
  if (auto* b = dynamic_cast<const scene::Bool*>(object)) return b->value() ? "true" : "false";
  if (auto* d = dynamic_cast<const scene::Dictionary*>(object)) {
    std::string text;
    for (const auto& [key, value] : d->entries()) {
      if (!text.empty()) text += ' ';
      // Nested values are described recursively, so an inner dictionary prints its pairs inline
      // without brackets.
      text += key + "=" + describe(value.get());
    }
    return text;
  }
  return "object";
}

}  // namespace tooltest
