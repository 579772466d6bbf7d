#pragma once
// Keeps the system font panel connected to the scene bus: a chosen font arrives as
// "notificationTextFontChanged" with its file and size. Deleting the wrapper disconnects it.

#include <memory>

#include "ToolHost.h"

namespace tools {

class MyFontPanelMac {
 public:
  MyFontPanelMac();
  virtual ~MyFontPanelMac();

  MyFontPanelMac(const MyFontPanelMac&) = delete;
  MyFontPanelMac& operator=(const MyFontPanelMac&) = delete;

 private:
  std::unique_ptr<PanelConnection> connection_;
};

}  // namespace tools
