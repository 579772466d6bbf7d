#pragma once
// The painting document in memory: the open document file, the layer list sorted bottom first,
// the display textures the layers are composed into, the brushes made through it, the plug-in
// modules registered with it, and the cursor into the event log that undo and redo move.
//
// Every operation runs on the drawing thread but two reads, Layer_CopyToContinuousMemory and the
// bound-rectangle query, which a plug-in's worker may call. They hold m_mutexLayers shared; the
// drawing thread holds it exclusively while it inserts, removes or re-sorts layers or changes a
// layer's offset or bounds record, and reads without it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "AffineTransform.h"
#include "Corvelapi.h"
#include "DocumentRecords.h"
#include "MovingBackgroundTexture.h"
#include "PaintLayer.h"
#include "PluginRegistry.h"
#include "TempSign.h"
#include "VirtualLayer.h"
#include "docapi.h"

class CDatabase;
class CDisplayTexture;
class CTextLayer;

// Event classes of the log.
enum : int {
  kEventCreateBrush = 3,
  kEventStrokeTo = 5,
  kEventBackgroundOlder = 6,
  kEventDestroyBrush = 7,
  kEventSetBrushParam = 8,
  kEventBackgroundLegacy = 9,
  kEventBeginOneStroke = 10,
  kEventEndOneStroke = 11,
  kEventSetBackground = 12,
  kEventSetBackgroundRatio = 14,
  kEventSetSelectionActive = 15,
  kEventLayerAdd = 30,
  kEventLayerCopy = 31,
  kEventLayerDelete = 32,
  kEventLayerSetActive = 34,
  kEventLayerChangeOrder = 35,
  kEventLayerSetVisible = 36,
  kEventLayerSetOffset = 37,
  kEventLayerSetAlpha = 38,
  kEventLayerClear = 40,
  kEventLayerConvertType = 41,
  kEventLayerSetBounds = 42,
  kEventLayerAddSelection = 44,
  kEventTextSetFont = 60,
  kEventTextSetText = 61,
  kEventTextSetFormat = 62,
  kEventLayerSetFilters = 70,
  kEventLayerImportImage = 80,
  kEventPlugin = kPluginEventClass,
};

enum : int { kLayerTypePaint = 0, kLayerTypeText = 1, kLayerTypeImage = 2, kLayerTypeSelection = 3 };
enum : int { kEditRecord = 1, kEditUndo = 2, kEditRedo = 3 };
enum : int {
  kDisplayRefreshing = 1,
  kDisplayActiveDone = 3,
  kDisplayDone = 4,
  kDisplayViewChanged = 6,
};

class CPaintCanvas {
 public:
  CPaintCanvas(const std::string& path, int viewX, int viewY, int viewW, int viewH,
               DOC_CALLBACK callback, int canvasWidth, int canvasHeight);
  virtual ~CPaintCanvas();
  CPaintCanvas(const CPaintCanvas&) = delete;
  CPaintCanvas& operator=(const CPaintCanvas&) = delete;

  // ---- queries --------------------------------------------------------------------------------
  int GetCanvasSize(int* width, int* height) const;
  CVirtualLayer* Layer_Find(int id) const;
  int Layer_GetCount() const;
  int Layer_GetActive() const;
  int Layer_GetOrder(int id) const;
  int Layer_GetIDByOrder(int position) const;
  int Layer_GetType(int id) const;
  int Layer_IsVisible(int id) const;
  int Layer_GetAlpha(int id) const;
  int Layer_GetOffset(int id, int* x, int* y) const;
  LayerRect Layer_GetBounds(int id) const;
  int Layer_GetThumbnailSize(int id, int* width, int* height) const;
  int Layer_GetThumbnail(int id, std::uint8_t* rgba) const;
  // The selection layer when it exists and is active, else the first active layer.
  CVirtualLayer* GetActiveLayer() const;
  // The first layer in list order whose active flag is set.
  CVirtualLayer* GetFirstActiveLayer() const;

  // ---- layer list -----------------------------------------------------------------------------
  // mode -1 makes a new row, 1 restores a deleted one.
  int Layer_Add(int position, int type, int id = -1, int version = -1, int mode = -1);
  int Layer_Delete(int id);
  int Layer_ChangeOrder(int id, int position);
  int Layer_SetActive(int id);
  int Layer_SetSelectionActive(int flag);
  int Layer_AddSelection(int version = -1);
  int Layer_Copy(int source, int newID = -1, int version = -1);
  int Layer_ConvertType(int source, int type, int newID = -1, int version = -1);
  int Layer_SetVisible(int id, int flag);
  int Layer_SetAlpha(int id, int alpha, int commit);
  int Layer_SetOffset(int id, int x, int y);
  int Layer_SetBounds(int id, int left, int top, int width, int height);
  int RefreshLayers(bool activeOnly);
  double Layer_OrderForIndex(int position) const;

  // ---- changes stored whole ----------------------------------------------------------------------
  // A change of the document (each logging facade call, each stroke bracket, or a run of them that
  // a host brackets itself) is stored in one transaction or not at all. One that cannot be stored
  // is taken back whole: the layer list, the layers' properties and pictures, the background and
  // the event cursor return to what they were at its begin, and nothing of it is in the file.
  // Brackets nest; the outermost one decides. Text and filter-chain values changed inside a change
  // that is taken back stay as they were changed.
  //
  // 0; DOC_ERR_NOT_STORED when work queued before it is not stored (the writer failed): then no
  // change is open and nothing is done.
  int BeginChange();
  // 0 when stored (or still nested); DOC_ERR_NOT_STORED when it was taken back.
  int EndChange();
  // Takes the change back whatever could be stored, at the outermost end.
  void CancelChange();
  int ChangeDepth() const { return m_nChangeDepth; }
  // Why work was not stored, as the system says it; empty when nothing failed.
  std::string GetStoreFailure() const;

  // ---- recording, brushes and strokes ---------------------------------------------------------
  // 0; -1 when the redo tail could not be cut: the canvas then stays undoing or redoing.
  int SetRecordMode(int mode);
  CR_HBRUSH Brush_Create(const std::string& path);
  CR_HBRUSH Brush_CreateFromPackage(const std::string& entry);
  void Brush_SetParam(CR_HBRUSH brush, int index, float value);
  float Brush_GetParam(CR_HBRUSH brush, int index) const;
  void Brush_Destroy(CR_HBRUSH brush);
  void BeginOneStroke();
  void StrokeTo(CR_HBRUSH brush, std::uint32_t colour, int x, int y, float pressure,
                float interval, DirtyCellMap* dirty);
  void EndOneStroke();
  void LayerBeginOneStroke(int id);
  void LayerEndOneStroke(int id);

  // ---- content --------------------------------------------------------------------------------
  int Layer_Clear(int id);
  int LayerPaint_ImportImageData(int id, const std::uint8_t* rgba, int width, int height, int x,
                                 int y);
  int Layer_ApplyTransform(int id, const AFFINE_TRANSFORM& transform);
  int SetCellsColor(int id, int cx, int cy, std::uint32_t colour, int columns, int rows);
  std::uint8_t* Layer_GetCellBuffer(int id, int cx, int cy, int readOnly);
  int Layer_UpdateCell(int id, int cx, int cy, int flag);
  int Layer_SaveCell(int id, int cx, int cy);
  // Any thread.
  int Layer_CopyToContinuousMemory(int id, const LayerRect& rect, std::uint8_t* rgba);

  // ---- text layers ----------------------------------------------------------------------------
  int Text_SetText(int id, const std::string& text);
  int Text_SetFont(int id, const std::string& path, int size, unsigned encoding);
  int Text_SetFormat(int id, const TEXT_DRAWING_FORMAT& format, int commit);
  // A logged text value set again (font, text or format event; undo, redo and playback): value
  // is the event's text, a and b its size and encoding. -1 for any other event class.
  int Text_SetLogged(int eventClass, int id, const std::string& value, float a, float b);
  int Text_SetRenderFlag(int id, int flag);
  int Text_GetFont(int id, std::string* path, int* size, int* encoding) const;
  std::string Text_GetText(int id) const;
  const TEXT_DRAWING_FORMAT* Text_GetFormat(int id) const;

  // ---- undo and redo --------------------------------------------------------------------------
  int UndoStroke();
  int RedoStroke();

  // ---- plug-ins -------------------------------------------------------------------------------
  int Plugin_Register(const SK_PLUGIN_MODULE& module, void* document, void* parentWindow);
  int Plugin_Run(int id);
  int Plugin_Stop(int id);
  int Plugin_Unregister(int id);
  int AddPluginEvent(myeventinfo* event);
  int RequestRedraw();
  const CPluginRegistry& GetPlugins() const { return m_plugins; }

  // ---- filters and previews -------------------------------------------------------------------
  // −1 for an absent layer; the layer's result otherwise. A change is logged with the chain
  // before and after it; a parameter change only with record 1, its old chain the one last
  // recorded.
  int Layer_GetFilterCount(int id) const;
  int Layer_AddFilter(int id, const std::string& name);
  int Layer_RemoveFilter(int id, int index);
  int Layer_SetFilterParam(int id, int index, int parameter, const UNI_VALUE& value, int record);
  // Empty for an absent layer.
  std::string Layer_GetFilterName(int id, int index) const;
  // nValue −1 for an absent layer.
  UNI_VALUE Layer_GetFilterParam(int id, int index, int parameter) const;
  std::string Layer_GetFilterChain(int id) const;
  // The chain brought in line with a logged chain string that differs from it by at most one
  // filter, and logged like the other chain changes. −1 for an absent layer.
  int Layer_ApplyFilterChain(int id, const std::string& chain);
  int Layer_SetMoveOffset(int id, int x, int y);
  int Layer_SetPreviewTransform(int id, const AFFINE_TRANSFORM& transform);
  // −1 for an absent layer or when no preview is set.
  int Layer_GetPreviewTransform(int id, AFFINE_TRANSFORM* transform) const;
  int Layer_ClearPreviewTransform(int id);

  // ---- background and sign --------------------------------------------------------------------
  // 0; −1 when the picture's header shows it cannot be read, and then nothing changes or is
  // logged. A picture from outside the program comes later, decoded off this thread: the refresh
  // shows it once it has come, and an export waits for it.
  int SetBackground(const std::string& name, bool fromResource, bool tiled, int record);
  // A background picture is on its way: the refresh has a step to take.
  bool IsBackgroundLoading() const;
  // Shows the background picture on its way once it has come; wait: waiting for its decode.
  void TakeBackgroundPicture(bool wait);
  // "null" when there is no name.
  std::string GetBackground() const;
  // −1 for a ratio not finite or not above 0, and then nothing changes or is logged.
  int SetBackgroundRatio(float ratio, int record);
  float GetBackgroundRatio() const;
  CMovingBackgroundTexture* GetBackgroundTexture() const { return m_pMovingBackgroundTexture.get(); }
  void SetTempSign(bool show, const skpoint corners[4], skpoint centre, int handleID);
  const CTempSignManagerment& GetTempSign() const { return m_TempSign; }

  // ---- display --------------------------------------------------------------------------------
  // One refresh step, the background's picture taken once it has come; the host calls it once
  // per frame.
  void RefreshDisplay();
  // Events of the layers (loads handing over cells, ending) counted: waits for a refresh end as
  // soon as a layer has news, not after a fixed poll.
  std::uint64_t LayerEventCount();
  // Until a layer event after the one counted as seen, or the limit.
  void WaitLayerEventAfter(std::uint64_t seen, std::chrono::milliseconds limit);
  int StopLayerLoaders();
  int GetDisplayState() const { return m_nDisplayState; }
  LayerRect GetViewRect() const { return m_rectView; }
  LayerRect GetLoadedViewRect() const { return m_rectLoadedView; }
  // 0; −1 for a width or height not above 0, and then nothing changes.
  int SetViewRect(int x, int y, int w, int h);
  // The cell at the centre of the requested view; the divisions truncate toward zero.
  void GetViewCentreCell(int* cx, int* cy) const;
  // Canvas point → pixel of the canvas textures (toTexture) or window point (origin bottom-left,
  // y up), for the loaded view; and the inverse.
  AFFINE_TRANSFORM GetCanvasToViewTransform(bool toTexture) const;
  AFFINE_TRANSFORM GetViewToCanvasTransform(bool toTexture) const;
  void CanvasToView(float* x, float* y) const;
  void ViewToCanvas(float* x, float* y) const;
  // The canvas onto the window: the source rectangle (texture pixels) into the destination
  // (window points from the top-left), background first and the sign last.
  void DisplayRect(float sx0, float sy0, float sx1, float sy1, float dx0, float dy0, float dx1,
                   float dy1);
  void Display(int x, int y, int w, int h);
  // Runs refresh steps until the display is done; in state 6 it starts the refresh first.
  int WaitRefreshDone();
  // Painted bounds in canvas coordinates of a layer, or of all layers for −1. Any thread.
  LayerRect GetBoundRect(int id) const;

  // ---- export ---------------------------------------------------------------------------------
  // Loads every visible layer but the selection and draws it into target (the active texture
  // when null), waiting for each load. 0.
  int ComposeVisibleLayers(CDisplayTexture* target);
  // Tiles of tileW × tileH pixels across and down that cover the painted bounds. 0.
  int GetExportTileCount(int tileW, int tileH, int* across, int* down);
  // Tile (i, j) at one canvas pixel an image pixel, top row first, into a buffer of
  // tileW × tileH × 4 bytes; *outW × *outH is the image written. 0; −1 for an empty tile size.
  int ExportTileToImageBuf(std::uint8_t* buffer, int i, int j, int* outW, int* outH, int tileW,
                           int tileH);
  // The whole document into a buffer of *width × *height × 4 bytes, scaled down when it does not
  // fit; the image size comes back in *width and *height. −1, buffer untouched, when the size is
  // not a square positive multiple of the canvas size.
  int ExportAllToImageBuf(std::uint8_t* buffer, int* width, int* height);

  // ---- state for the facade and tests ---------------------------------------------------------
  int GetStrokeID() const { return m_nStrokeID; }
  int GetCurEventIndex() const { return m_nCurEventIndex; }
  int GetMaxEventIndex() const { return m_nMaxEventIndex; }
  int GetEditMode() const { return m_nEditMode; }
  bool IsRecording() const { return m_bRecord != 0; }
  CDatabase* GetDatabase() const { return m_pDatabase.get(); }
  CDisplayTexture* GetActiveTexture() const { return m_pActiveTexture.get(); }
  CDisplayTexture* GetAboveTexture() const { return m_pAboveTexture.get(); }
  CDisplayTexture* GetBelowTexture() const { return m_pBelowTexture.get(); }
  CDisplayTexture* GetStrokeTexture() const { return m_pStrokeTexture.get(); }
  CDisplayTexture* GetScratchTexture() const { return m_pScratchTexture.get(); }
  // While set, layers load their cells on the thread that starts their refresh: for a caller
  // that waits for the whole refresh anyway, without a loader thread to hand cells over.
  void SetLoadsOnCaller(bool on) { m_bLoadsOnCaller = on; }
  bool LoadsOnCaller() const { return m_bLoadsOnCaller; }
  // Tests only: false composes a layer's scratch after every refresh step, drawn into or not.
  static inline bool s_bSkipEmptyComposites = true;
  // Tests only: points during a refresh clear and compose the whole scratch texture.
  static inline bool s_bWholeScratchPoints = false;

 private:
  using LayerList = std::vector<std::unique_ptr<CVirtualLayer>>;

  static void LayerNotify(int layerID, int codeA, int codeB, void* canvas);

  // Logs an event of the class with the current stroke id; points and plug-in events move the
  // cursor only. Nothing while not recording.
  void LogEvent(int eventClass, std::initializer_list<float> paras,
                const std::string& fileName = {}, const std::string& fileNameFrom = {});
  bool CutRedoTail();
  // The active layer's preview offset in texture pixels and its preview transform in texture
  // pixels or window points, as the loaded view shows them.
  struct ActivePreview {
    int offsetX = 0;
    int offsetY = 0;
    bool hasTransform = false;
    AFFINE_TRANSFORM transform{};
  };
  ActivePreview GetActivePreview(bool inTexture) const;
  // Runs a change of a layer's filter chain and logs it when it succeeds and log is set.
  template <typename Change>
  int ChangeFilterChain(int id, bool log, Change change);
  // Renders the view into the active texture (background, then the visible layers) and reads it
  // back into work, W × H pixels bottom row first.
  void RenderViewForExport(int x, int y, int w, int h, std::vector<std::uint8_t>& work);
  // The state a change puts back when it is taken back.
  struct ChangeStart {
    int strokeID = 0, curEventIndex = 0, maxEventIndex = 0, editMode = kEditRecord, record = 1;
    struct Layer {
      CVirtualLayer* layer;
      CVirtualLayer::Properties properties;
      int strokeID;  // the picture a raster layer shows
    };
    std::vector<Layer> layers;  // in list order
    std::string background;
    bool backgroundFromResource = false, backgroundTiled = false;
    float ratio = 1.0f, committedRatio = 1.0f;
  };
  void TakeChangeBack();

  std::unique_ptr<CVirtualLayer> MakeLayer(const sk_layer_info& row, int version);
  CVirtualLayer* InsertLayer(std::unique_ptr<CVirtualLayer> layer);
  std::unique_ptr<CVirtualLayer> TakeLayer(int position);
  void SortLayers();
  int PositionOf(const CVirtualLayer* layer) const;
  CVirtualLayer* FindSelectionLayer() const;
  CTextLayer* FindTextLayer(int id, int* result) const;
  int NewLayerID();
  void DeactivateActive();
  void StrokeBegin(CPaintLayer* layer);
  void StrokeEnd(CPaintLayer* layer, bool refreshOnlyVisible);
  // The scratch texture cleared for a layer's content, which may cover all of it.
  CDisplayTexture* ClearScratchForLayer();
  // Starts a layer's load, on this thread while m_bLoadsOnCaller is set.
  void StartLayerRefresh(CVirtualLayer& layer);
  // Draws one point into the active texture, or while a refresh runs through the scratch into
  // the stroke texture.
  void DrawPoint(CPaintLayer* layer, CR_HBRUSH brush, std::uint32_t colour, int x, int y,
                 float pressure, float interval, DirtyCellMap* dirty);
  void RenderTextToCells(CTextLayer& text, const LayerRect& bounds, int newID);
  // Layer_Add without the type check: undo restores the selection layer through it.
  int AddLayer(int position, int type, int id, int version, int mode);
  CPaintLayer* FindRasterLayer(int id) const;

  // Undo and redo of one event; the result of the step.
  int UndoEvent(const myeventinfo& event, bool inBracket, bool* stepOn);
  int RedoEvent(const myeventinfo& event, bool inBracket, bool* stepOn);
  void RefreshFor(int id);
  // Moves a raster layer to a stroke id, then brings the display up to date: by drawing only the
  // changed cells when the layer is the active one and the display is done, else by a refresh.
  void MoveLayerToStroke(CPaintLayer* layer, int strokeID);
  bool RefreshChangedCells(CPaintLayer* layer, const CellVersionMap& before);
  // The end of a refresh: the loaded view, the printed line, the callback, the stroke texture.
  void FinishRefresh();
  // The line printed when a layer's refresh is applied, at its position.
  void ReportRefreshed(int position);

  int m_nStrokeID = 0;
  int m_nCurEventIndex = 0;
  int m_nMaxEventIndex = 0;
  std::unique_ptr<CDatabase> m_pDatabase;
  int m_bRecord = 1;
  int m_nEditMode = kEditRecord;
  std::unique_ptr<CDisplayTexture> m_pActiveTexture;
  std::unique_ptr<CDisplayTexture> m_pAboveTexture;
  std::unique_ptr<CDisplayTexture> m_pBelowTexture;
  std::unique_ptr<CDisplayTexture> m_pStrokeTexture;
  std::unique_ptr<CDisplayTexture> m_pScratchTexture;
  // The part of the scratch texture that may hold pixels; it is transparent elsewhere.
  scene::PixelRect m_rectScratchInk{};
  // Whether the below and above textures may hold anything: composing a transparent texture
  // changes no pixel, and at this size each pass is costly in software GL.
  bool m_bBelowInked = false;
  bool m_bAboveInked = false;
  // Layer events counted, so that a wait for a refresh ends as soon as a loader has news.
  std::mutex m_mutexLayerEvents;
  std::condition_variable m_cvLayerEvents;
  std::uint64_t m_nLayerEvents = 0;
  std::unique_ptr<CMovingBackgroundTexture> m_pMovingBackgroundTexture;
  CTempSignManagerment m_TempSign;
  LayerList m_vectorPaintLayer;
  mutable std::shared_mutex m_mutexLayers;
  LayerRect m_rectLoadedView;
  LayerRect m_rectView;
  DOC_CALLBACK m_pfnCallback = nullptr;
  std::map<CR_HBRUSH, std::string> m_mapBrushFile;
  int m_nDisplayState = kDisplayDone;
  int m_nCanvasWidth = 0;
  int m_nCanvasHeight = 0;
  CPluginRegistry m_plugins;
  // The stroke in progress: its last point, given again with a negative interval at its end.
  struct LastPoint {
    bool valid = false;
    CR_HBRUSH brush = nullptr;
    std::uint32_t colour = 0;
    int x = 0;
    int y = 0;
  } m_lastPoint;
  bool m_bLoadsOnCaller = false;
  // Changes: their depth, whether the outermost one is a database operation, whether it is to be
  // taken back, what it started from and the layers deleted in it, kept until it is stored.
  int m_nChangeDepth = 0;
  bool m_bChangeInFile = false;
  bool m_bChangeCancelled = false;
  ChangeStart m_changeStart;
  std::vector<std::unique_ptr<CVirtualLayer>> m_vectorChangeDeleted;
  // A stroke bracket is a change of its own from its begin to its end.
  bool m_bStrokeChange = false;
};
