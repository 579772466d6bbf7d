#pragma once
// Keeps the system colour panel connected to the scene bus for one control: the tag picks the
// notification a chosen colour arrives as (551 font colour, 552 edge colour, 500 + i a filter's
// parameter i). Deleting the wrapper disconnects it, so only the newest one is heard.

#include <memory>

#include "ToolHost.h"

namespace tools {

class MyColorPanelMac {
 public:
  explicit MyColorPanelMac(int tag);
  virtual ~MyColorPanelMac();

  MyColorPanelMac(const MyColorPanelMac&) = delete;
  MyColorPanelMac& operator=(const MyColorPanelMac&) = delete;

  int tag() const { return tag_; }

 private:
  int tag_;
  std::unique_ptr<PanelConnection> connection_;
};

}  // namespace tools
