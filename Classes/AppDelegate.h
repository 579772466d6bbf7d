#pragma once
// The scene side's application object. Launching configures the director for the painting view's
// GLView (design size = frame size, 1/30 s) and runs a scene holding the main view, which it owns.
// The controller reaches the scene only through it: every other operation forwards to the main
// view's operation of the same meaning and does nothing (null, -1, false, "") without one; undo and
// redo post "notificationUndo" and "notificationRedo" on the scene bus instead.
//
// startTamlivo makes the one instance; at shutdown the controller releases the main view with its
// GL context current, then deletes this object. Main thread only.

#include <cstdint>
#include <string>

#include "Application.h"
#include "Geometry.h"
#include "ImportedPicture.h"
#include "RefPtr.h"
#include "docapi.h"

class DrawView;
class MainView;
namespace scene {
class GLView;
}

class AppDelegate : public scene::Application {
 public:
  explicit AppDelegate(scene::GLView& view);
  ~AppDelegate() override;

  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

  MainView* mainView() const { return m_mainView; }
  // The main view's document view, or null.
  DrawView* drawView() const;
  // Takes the main view out of the scene with clean-up and releases it: its observers go, its
  // document view closes the canvas. Needs the painting view's context current.
  void releaseMainView();
  // The painting view's size in points changed.
  void viewResized(scene::Size size);
  bool hasCanvas() const;
  // Plug-in module 3 runs on the canvas.
  bool isPluginRunning() const;

  void undo();
  void redo();
  void newImage();
  bool openDocument(const char* path);
  bool importImage(const char* path);
  // The second half of importImage, for a picture MainView::prepareImport made.
  bool importPicture(const ImportedPicture& picture);
  void importBackgroundImage(const char* path);
  void clearLayer();
  std::string getDocumentPath() const;
  void setDocumentPath(const char* path);
  std::string getWorkingDocumentPath() const;
  void setDocumentChanged(bool changed);
  bool getDocumentChanged() const;
  void canvasZoomLeft();
  void canvasZoomRight();
  void canvasZoomUp();
  void canvasZoomDown();
  void selectZoomTool();
  int loadPlugin(SK_PLUGIN_MODULE module, void* parentWindow);
  int runPlugin(int pluginID);
  void showToolPanel(bool shown);
  void showColorPanel(bool shown);
  void showLayerPanel(bool shown);
  void showPropertyBar(bool shown);
  bool isToolPanelShown() const;
  bool isColorPanelShown() const;
  bool isLayerPanelShown() const;
  bool isPropertyBarShown() const;
  void selectSelectionTool();
  void selectBrushTool();
  void selectEraserTool();
  void selectTextTool();
  void selectEffectTool();
  void selectPlaybackTool();
  void selectPickColorTool();
  void endTransform(bool apply);
  void exportAll(std::uint8_t* buffer, int* width, int* height, std::string* path);

 private:
  scene::GLView& m_view;
  MainView* m_mainView = nullptr;  // one reference, owned
};
