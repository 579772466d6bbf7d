#pragma once
// The painting tools' host in the program: tool tips, tracking areas, the state announcement, the
// clear and import requests and alerts go to the shell's bridges; folders and time to the path
// helpers. The system colour and font panels are one non-modal Qt colour dialog and one font
// dialog, made at first use and owned here (so they go before the application does); each open
// gives a connection that feeds the scene bus until it is dropped. The controller installs it at
// launch and removes it at shutdown.

#include <memory>

#include "ToolHost.h"

class QColorDialog;
class QFontDialog;

class ShellToolHost : public tools::ToolHost {
 public:
  ShellToolHost();
  ~ShellToolHost() override;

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

  std::unique_ptr<tools::PanelConnection> openColorPanel(int tag) override;
  std::unique_ptr<tools::PanelConnection> openFontPanel() override;

  // The dialogs, made on first call: the font dialog starts on the 72-point system font.
  QColorDialog& colorDialog();
  QFontDialog& fontDialog();

 private:
  std::unique_ptr<QColorDialog> m_colorDialog;
  std::unique_ptr<QFontDialog> m_fontDialog;
};
