/*
 * Replays a source document's event log onto this canvas, which records its own scratch document
 * as it goes. Each step reads the event after the play position and dispatches it by class in
 * ReplayEvent. Mode 1 re-runs stroke points with the current brush, while mode 0 copies each
 * stroke's stored cells in at once and skips the rest of its points. Events that change layers or
 * the view wait for the display, bounded by s_fWaitLimitSeconds. Seeking backwards deletes every
 * layer and replays from the start.
 */
#include "PlayBackPaintCanvas.h"
#include "StoredNumbers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Database.h"
#include "ImageLayer.h"
#include "SKContextInfo.h"

namespace {

// Only parameters 0 to 4 are mirrored in m_fBrushParam for Play_GetState.
constexpr int kBrushSettingsKept = 5;
// Marks a mirrored parameter that has not been set since the last brush was created or the state
// was reset.
constexpr float kUnsetBrushParam = -5.0f;

// Stored values become integers only through the checked conversion.
int Int(float value) { return storednumbers::eventInt(value); }

// Image layers keep their cells as paint layers do; they only show them as one picture.
bool HasStoredCells(CVirtualLayer* layer) {
  return layer && (layer->GetLayerType() == kLayerTypePaint || layer->GetLayerType() == kLayerTypeImage);
}

void RebuildPicture(CVirtualLayer* layer) {
  if (auto* image = dynamic_cast<CImageLayer*>(layer)) image->RebuildImage();
}

}  // namespace

// m_reader and m_nSourceNewest read the source database, which is declared, and so built, before
// them.
CPlayBackPaintCanvas::CPlayBackPaintCanvas(const std::string& scratchPath,
                                           const std::string& sourcePath, int viewX, int viewY,
                                           int viewW, int viewH, DOC_CALLBACK callback)
    : CPaintCanvas(scratchPath, viewX, viewY, viewW, viewH, callback, viewW, viewH),
      m_pSourceDatabase(std::make_unique<CDatabase>(sourcePath, 8000)),
      m_reader(*m_pSourceDatabase),
      m_nSourceNewest(m_pSourceDatabase->GetMaxEventIndex()) {
  // The layer added below stands in for event 1 when that event is a LAYER_ADD; otherwise the
  // position drops to 0 so event 1 is replayed.
  m_nPlayPosition = 1;
  ClearBackground();
  ResetBrushState();
  DeleteAllLayers();
  Layer_Add(0, kLayerTypePaint, 1, 0, -1);
  Layer_AddSelection(0);
  if (m_pSourceDatabase->GetEventClass(1) != kEventLayerAdd) m_nPlayPosition = 0;
}

CPlayBackPaintCanvas::~CPlayBackPaintCanvas() {
  if (m_pCurBrush) Brush_Destroy(m_pCurBrush);
  m_pSourceDatabase.reset();
}

bool CPlayBackPaintCanvas::IsOpen() const {
  return m_pSourceDatabase->IsOpen() && GetDatabase() && GetDatabase()->IsOpen();
}

void CPlayBackPaintCanvas::DeleteAllLayers() {
  while (Layer_GetCount() > 0) Layer_Delete(Layer_GetIDByOrder(0));
  Layer_Delete(kSelectionLayerID);
}

// Logged, like every background the replay sets: the scratch document shows what the replay shows.
void CPlayBackPaintCanvas::ClearBackground() { SetBackground("null", false, true, 1); }

void CPlayBackPaintCanvas::ResetBrushState() {
  m_szBrushFile[0] = '\0';
  for (float& value : m_fBrushParam) value = kUnsetBrushParam;
}

int CPlayBackPaintCanvas::GetViewRect(int* x, int* y, int* w, int* h) const {
  const LayerRect view = CPaintCanvas::GetViewRect();
  *x = view.x;
  *y = view.y;
  *w = view.w;
  *h = view.h;
  return 0;
}

void CPlayBackPaintCanvas::SetView(int x, int y) {
  const LayerRect view = CPaintCanvas::GetViewRect();
  SetViewRect(x, y, view.w, view.h);
}

// ---- stepping -----------------------------------------------------------------------------------

int CPlayBackPaintCanvas::Play_Step(int mode) {
  // Returns -1 once the position has reached the source's newest event.
  if (m_nPlayPosition >= m_nSourceNewest) return -1;
  PlayNextEvent(mode);
  return m_nPlayPosition;
}

int CPlayBackPaintCanvas::Play_Seek(int target) {
  // A backward seek deletes every layer and replays from event 0 in mode 0.
  if (m_nPlayPosition > target) {
    DeleteAllLayers();
    m_nPlayPosition = 0;
  }
  while (m_nPlayPosition < target && m_nPlayPosition < m_nSourceNewest) PlayNextEvent(0);
  return m_nPlayPosition;
}

int CPlayBackPaintCanvas::Play_SeekToStroke(int strokeID) {
  // Replays whole strokes up to the stroke's last event; the result is always 0.
  const int last = m_pSourceDatabase->GetMaxEventOfStroke(strokeID);
  while (m_nPlayPosition < last && m_nPlayPosition < m_nSourceNewest) PlayNextEvent(0);
  return 0;
}

int CPlayBackPaintCanvas::Play_Reset() {
  m_nPlayPosition = 0;
  ClearBackground();
  DeleteAllLayers();
  // Layer 1 as construction makes it: an upgraded source need not start with its LAYER_ADD.
  if (m_nSourceNewest > 0) {
    Layer_Add(0, kLayerTypePaint, 1, 0, -1);
    if (m_pSourceDatabase->GetEventClass(1) == kEventLayerAdd) m_nPlayPosition = 1;
  }
  Layer_AddSelection(0);
  SetViewRect(-512, -512, 1024, 1024);
  RefreshLayers(false);
  return m_nPlayPosition;
}

int CPlayBackPaintCanvas::Play_GetMaxStroke() { return m_pSourceDatabase->GetMaxStrokeID(-1); }

int CPlayBackPaintCanvas::Play_GetEventCount() { return m_nSourceNewest; }

// brushFile must hold 512 bytes and values five floats. When the event at the position is a stroke
// point or a layer clear, the stroke is ended before the selection is deactivated.
int CPlayBackPaintCanvas::Play_GetState(void*, int* x, int* y, int* w, int* h, char* brushFile,
                                        float* values) {
  GetViewRect(x, y, w, h);
  std::memcpy(brushFile, m_szBrushFile, sizeof m_szBrushFile);
  std::memcpy(values, m_fBrushParam, sizeof m_fBrushParam);
  const int open = m_pSourceDatabase->GetEventClass(m_nPlayPosition);
  if (open == kEventStrokeTo || open == kEventLayerClear) EndOneStroke();
  Layer_SetSelectionActive(0);
  return 0;
}

int CPlayBackPaintCanvas::PlayNextEvent(int mode) {
  // What the replay makes is this canvas's, whichever canvas is current.
  const CSKCurrentCanvasScope current(&Canvas());
  const myeventinfo* next = m_reader.NextAfter(m_nPlayPosition);
  // Past the end, the position is raised to the newest event, so Play_Step then returns -1.
  if (!next || next->EventIndex > m_nSourceNewest) {
    m_nPlayPosition = std::max(m_nPlayPosition, m_nSourceNewest);
    return 0;
  }
  // The event is copied out before ReplayEvent runs, because replaying a whole stroke reads the
  // reader again.
  const myeventinfo event = *next;
  m_nPlayPosition = event.EventIndex;
  return ReplayEvent(event, mode);
}

void CPlayBackPaintCanvas::WaitForDisplay() {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(s_fWaitLimitSeconds);
  // Waited for here: the layers this wait starts load on this thread.
  const bool wasOnCaller = LoadsOnCaller();
  // The previous setting is restored on both the timeout exit and the normal exit.
  SetLoadsOnCaller(s_bReloadOnCaller);
  // A view moved to follow the replay waits for a refresh nobody else starts.
  if (GetDisplayState() == kDisplayViewChanged) RefreshLayers(false);
  while (GetDisplayState() != kDisplayDone) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::fputs("playback: display refresh timed out\n", stderr);
      SetLoadsOnCaller(wasOnCaller);
      return;
    }
    // The count is taken before the refresh, so a layer event during the refresh ends the 5 ms
    // wait at once.
    const std::uint64_t seen = LayerEventCount();
    RefreshDisplay();
    if (GetDisplayState() != kDisplayDone) WaitLayerEventAfter(seen, std::chrono::milliseconds(5));
  }
  SetLoadsOnCaller(wasOnCaller);
}

void CPlayBackPaintCanvas::RefreshFor(int id) {
  CVirtualLayer* first = GetFirstActiveLayer();
  // True is passed only when the changed layer is the first active one.
  RefreshLayers(first && first->GetLayerID() == id);
}

int CPlayBackPaintCanvas::ReplayEvent(const myeventinfo& e, int mode) {
  const int p1 = Int(e.Para1);
  const int p2 = Int(e.Para2);
  const int p3 = Int(e.Para3);
  switch (e.EventClass) {
    case kEventCreateBrush:
      if (m_pCurBrush) Brush_Destroy(m_pCurBrush);
      m_pCurBrush = Brush_CreateFromPackage(e.FileName);
      std::snprintf(m_szBrushFile, sizeof m_szBrushFile, "%s", e.FileName.c_str());
      for (float& value : m_fBrushParam) value = kUnsetBrushParam;
      break;
    case kEventStrokeTo:
      // Mode 0 shows the stored stroke whole; mode 1 needs a brush and returns -1 without one.
      if (mode == 0) return ShowStoredStroke(e);
      if (!m_pCurBrush) return -1;
      {
        // StrokeTo is given a local dirty map that is discarded after the call.
        DirtyCellMap dirty;
        StrokeTo(m_pCurBrush, storednumbers::eventWord(e.Para2),
                 Int(e.Para3), Int(e.Para4), e.Para5, e.Para6, &dirty);
      }
      break;
    case kEventBackgroundOlder:
      SetBackground(e.FileName, e.Para2 != 0.0f, e.Para3 != 0.0f, 1);
      RefreshLayers(false);
      WaitForDisplay();
      break;
    case kEventDestroyBrush:
      if (m_pCurBrush) Brush_Destroy(m_pCurBrush);
      m_pCurBrush = nullptr;
      break;
    case kEventSetBrushParam:
      if (!m_pCurBrush) break;
      Brush_SetParam(m_pCurBrush, p1, e.Para2);
      // Parameters beyond the first five reach the brush but are not mirrored.
      if (p1 >= 0 && p1 < kBrushSettingsKept) m_fBrushParam[p1] = e.Para2;
      break;
    case kEventBeginOneStroke:
      // Stroke begin and end only matter in mode 1; mode 0 handles each stroke whole.
      if (mode == 1) BeginOneStroke();
      break;
    case kEventEndOneStroke:
      if (mode == 1) {
        EndOneStroke();
        WaitForDisplay();
      }
      break;
    // The background and ratio events are logged again: a replay leaves a complete document.
    case kEventSetBackground:
      SetBackground(e.FileName, e.Para2 != 0.0f, e.Para3 != 0.0f, 1);
      break;
    case kEventSetBackgroundRatio:
      SetBackgroundRatio(e.Para2, 1);
      break;
    case kEventSetSelectionActive:
      Layer_SetSelectionActive(p2 != 0);
      WaitForDisplay();
      break;
    case kEventLayerAdd:
      // Para2 and Para3 come before Para1 here, and the stroke ID is passed less one.
      Layer_Add(p2, p3, p1, e.StrokeID - 1, -1);
      WaitForDisplay();
      break;
    case kEventLayerCopy:
      Layer_Copy(p1, p2, e.StrokeID);
      WaitForDisplay();
      break;
    case kEventLayerDelete:
      Layer_Delete(p1);
      WaitForDisplay();
      break;
    case kEventLayerSetActive:
      Layer_SetActive(p1);
      WaitForDisplay();
      break;
    case kEventLayerChangeOrder:
      Layer_ChangeOrder(p1, p2);
      WaitForDisplay();
      break;
    case kEventLayerSetVisible:
      Layer_SetVisible(p1, p2 != 0);
      WaitForDisplay();
      break;
    case kEventLayerSetOffset:
      Layer_SetOffset(p1, p2, p3);
      RefreshFor(p1);
      WaitForDisplay();
      break;
    case kEventLayerSetAlpha:
      Layer_SetAlpha(p1, p2, 1);
      WaitForDisplay();
      break;
    case kEventLayerClear:
      Layer_Clear(p1);
      WaitForDisplay();
      break;
    // The size of an image layer's picture.
    case kEventLayerSetBounds:
      Layer_SetBounds(p1, p2, p3, Int(e.Para4), Int(e.Para5));
      break;
    case kEventLayerConvertType:
      Layer_ConvertType(p1, p3, p2, e.StrokeID);
      WaitForDisplay();
      break;
    case kEventLayerAddSelection:
      Layer_AddSelection(e.StrokeID - 1);
      WaitForDisplay();
      break;
    case kEventTextSetFont:
    case kEventTextSetText:
    case kEventTextSetFormat:
      Text_SetLogged(e.EventClass, p1, e.FileName, e.Para2, e.Para3);
      RefreshFor(p1);
      break;
    case kEventLayerSetFilters:
      Layer_ApplyFilterChain(p1, e.FileName);
      RefreshFor(p1);
      break;
    case kEventLayerImportImage:
      ImportStoredCells(e);
      break;
    case kEventPlugin:
      GetPlugins().Dispatch(CPluginRegistry::Step::kPlay, e);
      WaitForDisplay();
      break;
    default:
      break;
  }
  return e.StrokeID;
}

// ---- stored cells -------------------------------------------------------------------------------

bool CPlayBackPaintCanvas::PutCell(int id, int cx, int cy, const std::uint8_t* pixels) {
  // Returns false when the layer has no buffer for the cell; otherwise kCellBytes are copied in
  // before the cell is updated.
  std::uint8_t* cell = Layer_GetCellBuffer(id, cx, cy, 0);
  if (!cell) return false;
  std::memcpy(cell, pixels, kCellBytes);
  Layer_UpdateCell(id, cx, cy, 0);
  return true;
}

// Returns -1 without an active layer and -2 when that layer keeps no cells. The stroke's cells
// from the source are written into the active layer between begin and end as one stroke, and each
// is saved only when it was put.
int CPlayBackPaintCanvas::ShowStoredStroke(const myeventinfo& e) {
  CVirtualLayer* layer = GetFirstActiveLayer();
  if (!layer) return -1;
  if (!HasStoredCells(layer)) return -2;
  const int id = layer->GetLayerID();
  // The scratch document holds none of the source's cells: bring the stroke in as its own.
  CellPixelsMap cells;
  m_pSourceDatabase->GetStrokeInfo(e.StrokeID, true, cells);
  LayerBeginOneStroke(id);
  for (const auto& [pos, pixels] : cells) {
    if (pixels && PutCell(id, pos.posX, pos.posY, pixels->data()))
      Layer_SaveCell(id, pos.posX, pos.posY);
  }
  LayerEndOneStroke(id);
  RebuildPicture(layer);
  const bool moved = Play_ShowStroke(e.StrokeID) == 1;

  const myeventinfo* next = m_reader.NextAfter(m_nPlayPosition);
  while (next && next->EventClass == kEventStrokeTo) next = m_reader.NextAfter(next->EventIndex);
  // The position lands just before the first event after this stroke's points, so the next step
  // replays that event. Points at 10 to 14 followed by another event at 15 leave it at 14. Without
  // such an event, the position becomes the newest.
  m_nPlayPosition = next ? next->EventIndex - 1 : m_nSourceNewest;
  // With the display done and the view kept, the active texture already shows the stroke's
  // cells, as it shows a painted one. Otherwise the view is reloaded and waited for: a reload cut
  // short by each next stroke's begin would never finish, and every stroke would reload it again.
  if (moved || GetDisplayState() != kDisplayDone || GetActiveLayer() != layer) {
    // Waited for here: read on this thread, the cells come in one batch and are drawn at once.
    SetLoadsOnCaller(s_bReloadOnCaller);
    RefreshLayers(false);
    WaitForDisplay();
    SetLoadsOnCaller(false);
  }
  return e.StrokeID;
}

// For each cell of the layer's newest versions up to the event's stroke, the source cell is read
// directly. Unreadable cells are skipped, and each placed cell is queued into the scratch database
// under the current stroke ID.
void CPlayBackPaintCanvas::ImportStoredCells(const myeventinfo& e) {
  const int id = Int(e.Para1);
  CVirtualLayer* layer = Layer_Find(id);
  if (!HasStoredCells(layer)) return;
  CellVersionMap newest;
  m_pSourceDatabase->GetNewestCells(e.StrokeID, newest, id);
  std::vector<std::uint8_t> pixels(kCellBytes);
  for (const auto& [pos, stroke] : newest) {
    if (m_pSourceDatabase->GetCellInfoDirect(pixels.data(), pos.posX, pos.posY, stroke) != 0)
      continue;
    if (PutCell(id, pos.posX, pos.posY, pixels.data()))
      GetDatabase()->AddCellToQueue(pixels.data(), pos.posX, pos.posY, GetStrokeID(), id);
  }
  RebuildPicture(layer);
}

// ---- following the replay with the view ---------------------------------------------------------

int CPlayBackPaintCanvas::Play_ShowStroke(int strokeID) {
  // Returns 0 for a nonpositive ID or missing bounds. Bounds are in cells: a span of 16 or more
  // puts the middle cell 512 pixels right of the view's start. Otherwise, a low edge left of the
  // view's first cell becomes the view's start, and a high edge past its last whole cell becomes
  // its last. For example, lo 3 with the view starting in cell 4 gives 3·kCellSide.
  if (strokeID <= 0) return 0;
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (m_pSourceDatabase->GetStrokeBounds(strokeID, minX, minY, maxX, maxY) < 0) return 0;
  auto follow = [](int lo, int hi, int pos, int size) {
    if (hi - lo >= 16) return ((lo + hi) / 2) * kCellSide - 512;
    if (lo < pos / kCellSide) return lo * kCellSide;
    if ((pos + size - kCellSide) / kCellSide < hi) return hi * kCellSide - size + kCellSide;
    return pos;
  };
  const LayerRect v = CPaintCanvas::GetViewRect();
  const int x = follow(minX, maxX, v.x, v.w);
  const int y = follow(minY, maxY, v.y, v.h);
  if (x == v.x && y == v.y) return 0;
  SetView(x, y);
  return 1;
}

int CPlayBackPaintCanvas::Play_FollowCells(const DirtyCellMap& cells) {
  auto follow = [](int c, int pos, int size) {
    // Each cell keeps four cells of margin. If c − 4 lies left of the view's first cell, the start
    // moves to c − 4; if c + 4 lies past its last cell, the view moves so c + 4 is the last. Each
    // cell starts from the position the one before left, so the last move wins.
    if (c - 4 < pos / kCellSide) return (c - 4) * kCellSide;
    if ((pos + size - kCellSide) / kCellSide < c + 4) return c * kCellSide - size + 5 * kCellSide;
    return pos;
  };
  const LayerRect v = CPaintCanvas::GetViewRect();
  int x = v.x, y = v.y;
  for (const auto& [pos, unused] : cells) {
    x = follow(pos.posX, x, v.w);
    y = follow(pos.posY, y, v.h);
  }
  if (x == v.x && y == v.y) return 0;
  SetView(x, y);
  return 1;
}
