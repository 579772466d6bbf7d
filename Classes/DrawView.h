#pragma once
// The document view: the scene layer that shows the working painting document, owns its canvas
// handle, pans its view, runs undo and redo and hands a plug-in module to the canvas. The main view
// creates it as its first child, at the window's visible origin and size, and routes to it the
// scene-bus notifications it observes.
//
// Every operation on the canvas runs inside a DocumentGlScope and does nothing while there is no
// canvas (null, -1, false or ""). The canvas calls onDocumentCallback from its loader threads too;
// it touches nothing. Main thread only.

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

  // The canvas and the working document.
  static constexpr int kCanvasSize = 2048;
  static constexpr int kPluginID = 3;

  // Owned by the caller (not autoreleased); null when init fails.
  static DrawView* create();
  ~DrawView() override;
  bool init() override;
  // Opens the brush package and creates the canvas on a fresh working document, started from a
  // copy of documentPath when one is given. Without a canvas afterwards, hasCanvas() is false.
  void init(const char* documentPath);
  // Frees the brush, stops and releases plug-in 3, destroys the canvas, closes the brush package.
  void closeCanvas();
  void draw() override;
  void touchesBegan(scene::Set* touches) override;
  void touchesMoved(scene::Set* touches) override;
  void touchesEnded(scene::Set* touches) override;
  void touchesCancelled(scene::Set* touches) override;
  static int onDocumentCallback(int code, int value);

  bool hasCanvas() const { return m_hCanvas != nullptr; }
  CANVAS_HANDLE canvas() const { return m_hCanvas; }
  CR_HBRUSH brush() const { return m_pBrush; }
  // From a run of a registered module until the canvas closes.
  bool isPluginRunning() const { return m_bPluginRunning; }
  scene::Rect viewRect() const { return m_rcView; }
  const std::string& getSpareDocumentPath() const { return m_strSpareDocument; }
  int getState() const { return m_nState; }
  void setState(int state);
  void setTransformMode(bool on);
  bool isTransformMode() const { return m_bTransformMode; }
  // A text layer's path control points in window points, posted for the path panel.
  void postBezierPathPoints(int layerID);
  void setLayerRowSize(float width, float height) { m_layerRowSize = {width, height}; }
  scene::Size layerRowSize() const { return m_layerRowSize; }

  // Documents.
  void newImage();
  // False, with nothing changed, when the file is no painting document (see isPaintingDocument);
  // false with a new empty document when the canvas cannot be made on its copy.
  bool openDocument(const char* path);
  bool openDocumentWithViewRect(const char* path, int x, int y, int width, int height);
  // A regular file that SQLite reads without fault and that holds the strokes table. The working
  // document itself counts: it is reopened in place.
  static bool isPaintingDocument(const std::string& path);
  // False when the picture cannot be decoded: no layer is added, nothing posted.
  bool importImage(const char* path, bool fromBundle);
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
  DrawView();

 private:
  void panBegin(scene::Touch* touch);
  void panStep(scene::Touch* touch);
  void panEnd(scene::Touch* touch);
  void moveView(int dx, int dy);
  void readLayerState();
  void postBackground(bool onlyWhenChanged);
  bool reopen(const char* path);

  bool m_bPluginLoaded = false;
  bool m_bPluginRunning = false;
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
