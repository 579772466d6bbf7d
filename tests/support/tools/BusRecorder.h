#pragma once
// Records posts on the scene bus, one text line per post: the name, then the payload. Integers
// and floats print as numbers, strings as they are, bools as true or false, dictionaries as
// key=value in insertion order, other objects as "object".
//   "notificationZoomValue 150"
//   "notificationTextFontColorChanged red=255 green=0 blue=0 alpha=255"

#include <memory>
#include <string>
#include <vector>

namespace scene {
class Ref;
}

namespace tooltest {

class BusRecorder {
 public:
  explicit BusRecorder(std::initializer_list<std::string> names);
  ~BusRecorder();
  BusRecorder(const BusRecorder&) = delete;
  BusRecorder& operator=(const BusRecorder&) = delete;

  const std::vector<std::string>& lines() const { return m_lines; }
  void clear() { m_lines.clear(); }
  // The payload as the recorder prints it.
  static std::string describe(const scene::Ref* object);

 private:
  struct Listener;
  std::vector<std::unique_ptr<Listener>> m_listeners;
  std::vector<std::string> m_lines;
};

}  // namespace tooltest
