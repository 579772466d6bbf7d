#pragma once
// What the painting tools need of the shell: the window's tool-tip map and mouse tracking areas,
// the tool state announcement, alerts, folders and time, and the system colour and font panels.
// The shell installs its host; without one every call does nothing, paths are empty and the
// time is the system clock's. Main thread only.

#include <memory>
#include <string>

namespace tools {

// An open system panel feeding the scene bus; closing it is dropping the connection.
class PanelConnection {
 public:
  virtual ~PanelConnection() = default;
};

class ToolHost {
 public:
  virtual ~ToolHost() = default;

  // The painting view keys each area by `key`: it drops the old one and, when enabled,
  // registers the rectangle (window points, y up).
  virtual void refreshToolTipArea(int key, bool enable, float x, float y, float width, float height,
                                  const std::string& text);
  virtual void postAddMouseTrackingArea(const std::string& name, float x, float y, float width, float height);
  virtual void postRemoveMouseTrackingArea(const std::string& name);
  virtual void postSetSketoraState(const std::string& state);
  virtual void postClearLayer();
  virtual void postImportBackgroundImage();
  virtual void postShowAlert(const std::string& message, const std::string& informative);

  virtual std::string getFavouriteBrushConfigPath();
  virtual std::string getTemporaryDirectory();
  virtual double getTimeIntervalSince1970();

  // Colour choices arrive as the notification the tag selects; fonts as "notificationTextFontChanged".
  virtual std::unique_ptr<PanelConnection> openColorPanel(int tag);
  virtual std::unique_ptr<PanelConnection> openFontPanel();

  // The host the tools call; null puts back the do-nothing host. Not owned.
  static void install(ToolHost* host);
  static ToolHost& current();
};

}  // namespace tools
