#pragma once
// The painting tools' host in the program: tool tips, tracking areas, the state announcement, the
// clear and import requests and alerts go to the shell's bridges; folders and time to the path
// helpers. The system colour and font panels are not offered: the base answers with inert
// connections. The controller installs it at launch and removes it at shutdown.

#include "ToolHost.h"

class ShellToolHost : public tools::ToolHost {
 public:
  void refreshToolTipArea(int key, bool enable, float x, float y, float width, float height,
                          const std::string& text) override;
  void postAddMouseTrackingArea(const std::string& name, float x, float y, float width, float height) override;
  void postRemoveMouseTrackingArea(const std::string& name) override;
  void postSetSketoraState(const std::string& state) override;
  void postClearLayer() override;
  void postImportBackgroundImage() override;
  void postShowAlert(const std::string& message, const std::string& informative) override;
  std::string getFavouriteBrushConfigPath() override;
  std::string getTemporaryDirectory() override;
  double getTimeIntervalSince1970() override;
};
