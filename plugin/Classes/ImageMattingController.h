#pragma once
// The focus plug-in's controller, the instance behind its module record. Running it lays the
// plug-in over the host window: an OverLayerWindow on the painting view (the main window's
// central widget), shown 0.05 s later with the ImageMattingView inside it, and the tutorial
// 0.8 s after run unless the user switched it off. Stopping takes both off again; they stay alive, so the next
// run shows the same views. Its teardown removes the plug-in's working folder.
//
// The overlay and the main view have Qt parents (the painting view may go first), so the
// controller holds them by QPointer and deletes whatever is left. Main thread only.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

#include "SketoraPluginBase.h"

class HelpWindow;
class ImageMattingView;
class OverLayerWindow;

class ImageMattingController : public SketoraPluginBase {
  Q_OBJECT

 public:
  static constexpr double kAddViewDelay = 0.05;
  static constexpr double kHelpWindowDelay = 0.8;

  ImageMattingController();
  ~ImageMattingController() override;

  void run() override;
  void stop() override;
  void undo(myeventinfo* event) override;
  void redo(myeventinfo* event) override;

  int getPluginID() const { return m_pluginID; }
  const char* getPluginVersion() const { return m_sPluginVersion.c_str(); }
  const char* getPluginName() const { return "PhotoTamlivo"; }

  OverLayerWindow* overLayerWindow() const;
  ImageMattingView* imageMattingView() const;

  // Steps of run, public for the host's tests.
  void loadViews();
  void addView();
  void showHelpWindow();
  void unloadView();

 private:
  QWidget* parentWindow() const { return static_cast<QWidget*>(m_parentWindow); }
  // The host's painting view: the main window's central widget; null without a window.
  QWidget* paintingView() const;

  int m_pluginID = 3;
  std::string m_sPluginVersion = "1.0";
  QPointer<OverLayerWindow> m_overLayerWindow;
  QPointer<ImageMattingView> m_imageMattingView;
};
