#pragma once
// A ToolHost that writes each call as a line and answers with set paths and a set time. It
// installs itself while it lives.
//   "refreshToolTipArea 3 1 10 20 30 40 Brush"  (key, enable, x, y, width, height, text)
//   "postAddMouseTrackingArea Layers 10 10 200 300"
//   "openColorPanel 551", and "closeColorPanel 551" when that connection is dropped

#include <string>
#include <vector>

#include "ToolHost.h"

namespace tooltest {

class RecordingToolHost : public tools::ToolHost {
 public:
  RecordingToolHost();
  ~RecordingToolHost() override;

  void refreshToolTipArea(int key, bool enable, float x, float y, float width, float height,
                          const std::string& text) override;
  void postAddMouseTrackingArea(const std::string& name, float x, float y, float width, float height) override;
  void postRemoveMouseTrackingArea(const std::string& name) override;
  void postSetSketoraState(const std::string& state) override;
  void postClearLayer() override;
  void postImportBackgroundImage() override;
  void postShowAlert(const std::string& message, const std::string& informative) override;
  std::string getFavouriteBrushConfigPath() override { return favouritePath; }
  std::string getTemporaryDirectory() override { return temporaryDirectory; }
  double getTimeIntervalSince1970() override { return time; }
  std::unique_ptr<tools::PanelConnection> openColorPanel(int tag) override;
  std::unique_ptr<tools::PanelConnection> openFontPanel() override;

  // Lines that start with the prefix.
  std::vector<std::string> linesStartingWith(const std::string& prefix) const;

  std::vector<std::string> lines;
  std::string favouritePath, temporaryDirectory;
  double time = 1700000000.5;
};

}  // namespace tooltest
