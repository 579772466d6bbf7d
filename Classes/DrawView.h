#pragma once
// The document view: the scene layer that shows the working painting document, owns its canvas
// handle, pans its view, runs undo and redo and hands a plug-in module to the canvas. The main view
// creates it as its first child, at the window's visible origin and size, and routes to it the
// scene-bus notifications it observes.
//
// Every operation on the canvas does nothing while there is no canvas (null, -1, false or "").
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Layer.h"
#include "docapi.h"

class DrawView : public scene::Layer {
 public:
  // Tool states; the application only ever uses draw.
  enum SketoraState : int {
    kSketoraStateSelection = 0,
    kSketoraStateLayerPos = 1,
    kSketoraStateTransform = 2,
    kSketoraStateDraw = 3,
    kSketoraStateEraser = 4,
    kSketoraStateText = 5,
    kSketoraStateCanvasZoom = 6,
    kSketoraStateLayerZoom = 7,
    kSketoraStatePickColor = 8,
    kSketoraStateImage = 9,
  };

  // Owned by the caller (not autoreleased); null when init fails.
  static DrawView* create();
  bool init() override;

  bool hasCanvas() const { return m_hCanvas != nullptr; }
  int getState() const { return m_nState; }
  void setLayerRowSize(float width, float height) { m_layerRowSize = {width, height}; }
  scene::Size layerRowSize() const { return m_layerRowSize; }

  // Documents.
  void newImage();
  void openDocument(const char* path);
  void openDocumentWithViewRect(const char* path, int x, int y, int width, int height);
  void importImage(const char* path, bool fromBundle);
  void setBackgroundImage(const char* path, int flag1, int flag2);
  void exportAll(std::uint8_t* buffer, int* width, int* height, std::string* path);
  const std::string& getWorkingDocumentPath() const { return m_strWorkingDocument; }
  const std::string& getDocumentPath() const { return m_strDocumentPath; }
  void setDocumentPath(const char* path) { m_strDocumentPath = path ? path : ""; }
  bool getDocumentChanged() const { return m_bDocumentChanged; }
  void setDocumentChanged(bool changed) { m_bDocumentChanged = changed; }

  // Commands.
  void canvasZoomLeft();
  void canvasZoomRight();
  void canvasZoomUp();
  void canvasZoomDown();
  void undo();
  void redo();
  void clearLayer();
  void setColor(int red, int green, int blue);
  void endTransform(bool apply);
  int loadPlugin(SK_PLUGIN_MODULE module, void* parentWindow);
  int runPlugin(int pluginID);

  // Scene-bus observers, registered by the main view.
  void onTabletPressure(scene::Ref* pressure);
  void onRightMouseDown(scene::Ref* touches);
  void onRightMouseMove(scene::Ref* touches);
  void onRightMouseUp(scene::Ref* touches);
  void onZoomValue(scene::Ref* percent);
  void onTextFontChanged(scene::Ref* font);

 protected:
  DrawView() = default;

 private:
  CANVAS_HANDLE m_hCanvas = nullptr;
  bool m_bMovingLayer = false;
  scene::Point m_ptTouchBegin;
  bool m_bAutoSelection = false;
  scene::Point m_ptQuad[5];
  scene::Point m_ptQuadOrigin[5];
  int m_nSelectedHandle = -1;
  bool m_bTransformMode = false;
  float m_fRotation = 0;
  bool m_bTransformPending = false;
  CR_HBRUSH m_pBrush = nullptr;
  float m_fPressure = 0.5f;
  scene::Point m_ptPanCurrent;
  scene::Point m_ptPanStart;
  scene::Rect m_rcView;
  scene::Size m_layerRowSize;
  int m_nLayerCount = 0;
  int m_nActiveLayerOrder = 0;
  int m_nActiveLayerID = 0;
  std::uint32_t m_nColor = 0;
  bool m_bDocumentChanged = false;
  int m_nInitialViewWidth = 0;
  int m_nInitialViewHeight = 0;
  std::string m_strWorkingDocument;
  std::string m_strDocumentPath;
  std::string m_strSpareDocument;
  int m_nState = kSketoraStateDraw;
  std::vector<float> m_pressures;
  int m_nCurrentFilter = -1;
  std::string m_strBackground = "null";
};
