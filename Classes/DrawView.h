#pragma once
// The document view: the scene layer that shows the working painting document, owns its canvas
// handle, pans its view, runs undo and redo and hands a plug-in module to the canvas. The main view
// creates it as its first child, at the window's visible origin and size, and routes to it the
// scene-bus notifications it observes.
//
// Every operation on the canvas runs inside a DocumentGlScope and does nothing while there is no
// canvas (null, -1, false or ""). The canvas calls onDocumentCallback from its loader threads too;
// it touches nothing. Main thread only.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CITableViewDataSource.h"
#include "CITableViewDelegate.h"
#include "DrawViewServices.h"
#include "Geometry.h"
#include "ImportedPicture.h"
#include "Layer.h"
#include "RefPtr.h"
#include "Texture2D.h"
#include "TransformQuad.h"
#include "docapi.h"

namespace scene {
class ControlButton;
class Sprite;
class Touch;
}
namespace tools {
class CITableView;
}
class MainView;

// Besides its own work it serves the painting tools: the layer list as their table's data source
// and delegate, and the operations of DrawViewServices (DrawViewTools.cpp for the tool states and
// touches, DrawViewToolServices.cpp for the services).
class DrawView : public scene::Layer,
                 public tools::DrawViewServices,
                 public tools::CITableViewDataSource,
                 public tools::CITableViewDelegate {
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
  // Brings the tool in line with the active layer; every change of it the view makes runs this.
  void onActiveLayerChanged();

  // The transform quad. Its points are canvas points; the sign on the canvas is drawn in window
  // points.
  void setTransformMode(bool on);
  bool isTransformMode() const { return m_bTransformMode; }
  bool isTransformPending() const { return m_bTransformPending; }
  float getRotation() const { return m_fRotation; }
  const quad::Quad& getQuad() const { return m_ptQuad; }
  int getSelectedHandle() const { return m_nSelectedHandle; }
  void rotateTransform(float degrees, bool commit);
  void translateTransform(float dx, float dy, bool commit);
  void applyTransform();
  // A node-space point to the quad handle under it, -1 for none.
  int hitTestHandle(scene::Point p);
  void postLayerAlpha(int layerID);

  // Touches by tool state; points in node space.
  void onLayerTouchBegan(scene::Touch* touch);
  void onLayerTouchMoved(scene::Touch* touch);
  void onLayerTouchEnded(scene::Touch* touch);
  void onTextTouchBegan(scene::Touch* touch);
  void onTextTouchMoved(scene::Touch* touch);
  void onTextTouchEnded(scene::Touch* touch);
  void onPanBegan(scene::Touch* touch);
  void onPanMoved(scene::Touch* touch);
  void onPanEnded(scene::Touch* touch);
  // Averages the 3 x 3 framebuffer pixels around the touch and hands them to the colour panel.
  void pickColor(scene::Touch* touch);
  // The same for a window GL point; the colour as read, (-1, -1, -1) without a framebuffer.
  std::array<int, 3> pickColorAt(scene::Point windowPoint);

  // A text layer's path control points in window points, posted for the path panel.
  void postBezierPathPoints(int layerID) override;
  void setLayerRowSize(float width, float height) { m_layerRowSize = {width, height}; }
  void setLayerRowSize(scene::Size size) override { m_layerRowSize = size; }
  scene::Size layerRowSize() const { return m_layerRowSize; }

  // Layer list as the layer panel's table: row i shows list position count - 1 - i.
  scene::Size cellSizeForTable(scene::TableView* table) override;
  int numberOfCellsInTableView(scene::TableView* table) override;
  scene::TableViewCell* tableCellAtIndex(scene::TableView* table, int row) override;
  void tableCellTouched(scene::TableView* table, scene::TableViewCell* cell) override;
  void tableCellMoved(int fromRow, int toRow) override;
  void onLayerVisibleButton(scene::Ref* button);

  // Layer commands.
  int getLayerCount() override;
  int getActiveLayerOrder() override;
  void addLayer() override;
  void addTextLayer() override;
  void deleteLayer() override;
  bool setAutoSelection(bool on) override;
  int setLayerMoveOffset(int dx, int dy) override;
  void setLayerOffset(int x, int y) override;
  void setLayerAlpha(int alpha, bool commit) override;
  int getLayerAlpha() override;
  tools::IntRect getCanvasViewRect() override;
  tools::IntRect getCanvasBoundRect() override;
  std::uint32_t getColor() const { return m_nColor; }

  // Brushes.
  void selectBrush(const std::string& name) override;
  void setBrushSetting(int setting, float value) override;
  float getPressure() const { return m_fPressure; }

  // Background.
  void setBackgroundImage(const std::string& name, bool record, bool refresh) override;
  void setBackgroundZoom(float zoom, bool commit) override;
  float getBackgroundZoom() override;

  // Text.
  TEXT_DRAWING_FORMAT getTextDrawingFormat(int layer) override;
  int setTextDrawingFormat(const TEXT_DRAWING_FORMAT& format, bool record) override;
  int setTextFromEditBox(const std::string& text) override;
  void onTextEditEnded() override;
  void setTextRenderFlag(int flag) override;
  void postTextState(int layer) override;
  void postDefaultTextState() override;

  // Image filters of the active layer.
  void selectImageFilter(const std::string& name) override;
  int setImageFilterParams(int parameter, UNI_VALUE value, bool record) override;
  void postImageFilterBar() override;
  int layerGetFilterParam(const std::string& name, int chainIndex);
  int getCurrentFilter() const { return m_nCurrentFilter; }

  // Zoom.
  void zoomInStep() override;
  void zoomOutStep() override;
  // The delayed refresh after zoom changes; counted, as nothing else shows it happened.
  void refreshLayers(float);
  int zoomRefreshCount() const { return m_nZoomRefreshes; }

  // Documents.
  void newImage();
  // False, with nothing changed, when the file is no painting document (see isPaintingDocument);
  // false with a new empty document when the canvas cannot be made on its copy.
  bool openDocument(const char* path);
  bool openDocumentWithViewRect(const char* path, int x, int y, int width, int height);
  // A regular file that SQLite reads without fault and that holds the strokes table. The working
  // document itself counts: it is reopened in place.
  static bool isPaintingDocument(const std::string& path);
  // False when the picture cannot be decoded or the document refuses it: no layer is added, no
  // step is left to undo or redo, nothing posted. decodeImport, then importPicture.
  bool importImage(const char* path, bool fromBundle);
  // The decode of importImage, which needs no canvas: any thread. Nullopt when the file cannot be
  // decoded (or, not from the bundle, is no regular file).
  static std::optional<ImportedPicture> decodeImport(const char* path, bool fromBundle);
  // The picture as a new image layer above the active one, centred on the view; false as
  // importImage is.
  bool importPicture(const ImportedPicture& picture);
  void setBackgroundImage(const char* path, int flag1, int flag2);
  void exportAll(std::uint8_t* buffer, int* width, int* height, std::string* path);
  const std::string& getWorkingDocumentPath() const { return m_strWorkingDocument; }
  // The working document's fixed path in the Caches folder, before any view is made.
  static std::string workingDocumentPath();
  // Stores every cell and event queued so far, so that a copy of the working document is whole.
  // 0, or -1 without a canvas.
  int flushDocument();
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
  void clearLayer() override;
  int setColor(int red, int green, int blue) override;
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
  MainView* mainView() const;
  void setRowButtonImages(scene::ControlButton* button, bool active);
  void setRowThumbnail(const scene::Node* cell, scene::Sprite* thumbnail, int id);
  void readViewRect();
  // The quad's corners and centre on the canvas's sign, in window points.
  void showQuadSign(const quad::Quad& q, int handle);
  void setPreview(const quad::Quad& to);
  quad::Quad dragPreview(scene::Point p) const;
  scene::Point canvasPointOfWindow(scene::Point p) const;
  void storeActiveLayer();
  void panBegin(scene::Touch* touch);
  void panStep(scene::Touch* touch);
  void panEnd(scene::Touch* touch);
  void moveView(int dx, int dy);
  void readLayerState();
  void postBackground(bool onlyWhenChanged);
  bool reopen(const char* path);
  // After a refused image import: before are the layers' ids and active the active one before it.
  void takeBackRefusedImport(const std::vector<int>& before, int active);

  bool m_bPluginLoaded = false;
  bool m_bPluginRunning = false;
  CANVAS_HANDLE m_hCanvas = nullptr;
  bool m_bMovingLayer = false;
  scene::Point m_ptTouchBegin;
  bool m_bAutoSelection = false;
  quad::Quad m_ptQuad{};
  quad::Quad m_ptQuadOrigin{};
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
  int m_nZoomRefreshes = 0;
  std::array<scene::RefPtr<scene::Texture2D>, 4> m_rowButtonTextures;
  // The selection each row cell shows; a fresh cell is always set.
  std::map<const scene::Node*, bool> m_rowSelected;
  // The thumbnail texture each row cell made and may refill in place; an entry whose texture
  // only this map still holds belongs to a cell that is gone.
  std::map<const scene::Node*, scene::RefPtr<scene::Texture2D>> m_rowThumbnails;
  std::vector<std::uint8_t> m_cropPixels;
  std::string m_strBackground = "null";
};
