// Recording, brushes, strokes and the operations that change a raster layer's cells.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "Database.h"
#include "DisplayTexture.h"
#include "PaintCanvas.h"
#include "SKContextInfo.h"
#include "SelectionLayer.h"
#include "TextLayer.h"

// Returns null both when no layer has this id and when the layer found is not a CPaintLayer,
// because the dynamic_cast fails on other types.
CPaintLayer* CPaintCanvas::FindRasterLayer(int id) const {
  return dynamic_cast<CPaintLayer*>(Layer_Find(id));
}

// Undo and redo switch recording off. Modes other than undo, redo and record keep the current
// record flag. Entering record from another mode cuts the redo tail and advances the stroke id
// once. Staying in record does neither. If the cut fails, the call returns -1 with the mode and
// flags unchanged. Every layer is then given the resulting record flag.
int CPaintCanvas::SetRecordMode(int mode) {
  if (mode == kEditUndo || mode == kEditRedo) m_bRecord = 0;
  if (mode == kEditRecord) {
    if (m_nEditMode != kEditRecord) {
      // Recording after an undo begins with the tail cut off; without the cut the undone strokes'
      // cells would show again under the next stroke ids.
      if (m_nCurEventIndex < m_nMaxEventIndex && !CutRedoTail()) return -1;
      m_nStrokeID += 1;
    }
    m_bRecord = 1;
  }
  m_nEditMode = mode;
  for (const auto& layer : m_vectorPaintLayer) layer->SetRecord(m_bRecord);
  return 0;
}

// Deletes the events ahead of the cursor but the brush events, and the cells of the strokes,
// copies and conversions among them. The next stroke id lies above every stored cell. False,
// the canvas unchanged, when a query or a deletion failed; inside a change the deletions are part
// of it and go back with it.
bool CPaintCanvas::CutRedoTail() {
  CDatabase& db = *m_pDatabase;
  // A negative result means the query failed. INT_MAX means no stroke lies in the tail, so no
  // strokes are deleted.
  const int lowestUndone = db.GetMinStrokeOfRedoTail(m_nCurEventIndex);
  const int strokeOfCursor = db.GetStrokeOfEvent(m_nCurEventIndex);
  bool failed = lowestUndone < 0;
  // Deleting above lowestUndone - 1 removes lowestUndone itself and every stroke above it. For
  // example, a lowest undone stroke of 12 deletes strokes 12 and up.
  if (!failed && lowestUndone != INT_MAX) failed = db.DeleteStrokesAbove(lowestUndone - 1) != 0;
  if (!failed) failed = db.DeleteEventsAboveExcept(m_nCurEventIndex) != 0;
  // Both maxima are read after the deletions, so they describe what survived.
  const int newestEvent = failed ? -1 : db.GetMaxEventIndex();
  const int newestStroke = failed ? -1 : db.GetMaxStrokeID(-1);
  if (failed || newestEvent < 0 || newestStroke < 0) {
    std::printf("Error4:cutting the redo tail failed; still undoing at event %d\n", m_nCurEventIndex);
    std::fflush(stdout);
    return false;
  }
  m_nCurEventIndex = m_nMaxEventIndex = newestEvent;
  // Example: the cursor's event belongs to stroke 7 and the newest stored stroke is 9. The id
  // becomes 9, and SetRecordMode then raises it to 10.
  m_nStrokeID = std::max(strokeOfCursor, newestStroke);
  return true;
}

// ---- brushes ------------------------------------------------------------------------------------

CR_HBRUSH CPaintCanvas::Brush_Create(const std::string& path) {
  // The event is logged whether or not creation succeeds. Only a created brush enters
  // m_mapBrushFile, which Brush_SetParam reads for its log and Brush_Destroy requires.
  LogEvent(kEventCreateBrush, {}, path);
  CR_HBRUSH brush = CR_CreateBrush(nullptr, path.c_str());
  if (brush) m_mapBrushFile[brush] = path;
  return brush;
}

CR_HBRUSH CPaintCanvas::Brush_CreateFromPackage(const std::string& entry) {
  LogEvent(kEventCreateBrush, {}, entry);
  CR_HBRUSH brush = CR_CreateBrushFromPackage(nullptr, entry.c_str());
  if (brush) m_mapBrushFile[brush] = entry;
  return brush;
}

// When recording, the event stores the index, the new value and the value read before the change.
// It also stores the brush's file, or an empty name for a brush this canvas did not create.
void CPaintCanvas::Brush_SetParam(CR_HBRUSH brush, int index, float value) {
  if (m_bRecord) {
    const auto it = m_mapBrushFile.find(brush);
    LogEvent(kEventSetBrushParam, {float(index), value, CR_GetBrushParam(nullptr, brush, index)},
             it == m_mapBrushFile.end() ? std::string() : it->second);
  }
  CR_SetBrushParam(nullptr, brush, index, value);
}

float CPaintCanvas::Brush_GetParam(CR_HBRUSH brush, int index) const {
  return CR_GetBrushParam(nullptr, brush, index);
}

// A brush missing from m_mapBrushFile is neither logged nor destroyed. Otherwise its first four
// parameters are logged with its name, and then it is destroyed.
void CPaintCanvas::Brush_Destroy(CR_HBRUSH brush) {
  const auto it = m_mapBrushFile.find(brush);
  if (it == m_mapBrushFile.end()) return;
  const std::string name = it->second;
  m_mapBrushFile.erase(it);
  LogEvent(kEventDestroyBrush,
           {CR_GetBrushParam(nullptr, brush, 0), CR_GetBrushParam(nullptr, brush, 1),
            CR_GetBrushParam(nullptr, brush, 2), CR_GetBrushParam(nullptr, brush, 3)},
           name);
  CR_DestroyBrush(nullptr, brush);
}

// ---- strokes ------------------------------------------------------------------------------------

void CPaintCanvas::StrokeBegin(CPaintLayer* layer) {
  // The bracket is a change of its own; inside a facade call or a host's change it only nests.
  if (!m_bStrokeChange) {
    // If the change cannot begin, nothing is set or logged, and m_bStrokeChange stays false, so
    // StrokeEnd will not end a change.
    if (BeginChange() != 0) return;
    m_bStrokeChange = true;
  }
  // The layer writes the stroke under the canvas's current id. StrokeEnd advances the id
  // afterwards.
  layer->SetStrokeID(m_nStrokeID);
  m_lastPoint = LastPoint{};
  LogEvent(kEventBeginOneStroke, {float(layer->GetLayerID())});
  // While the display is still refreshing, each layer's loader is asked to stop.
  if (m_nDisplayState != kDisplayDone)
    for (const auto& each : m_vectorPaintLayer) each->RequestStopLoader();
}

// There are three paths. With the display done, the point draws straight into the active texture.
// Otherwise it draws into the scratch texture, which is composed onto the stroke texture: either
// the whole scratch, or only the rectangle the point's cells cover.
void CPaintCanvas::DrawPoint(CPaintLayer* layer, CR_HBRUSH brush, std::uint32_t colour, int x,
                             int y, float pressure, float interval, DirtyCellMap* dirty) {
  layer->SetSelectionLayer(FindSelectionLayer());
  if (m_nDisplayState == kDisplayDone) {
    layer->StrokeTo(m_pActiveTexture.get(), brush, colour, x, y, pressure, interval, dirty);
    return;
  }
  const float w = float(m_pScratchTexture->GetWidth()), h = float(m_pScratchTexture->GetHeight());
  if (s_bWholeScratchPoints) {
    m_pScratchTexture->Clear(0, 0, 0, 0);
    layer->StrokeTo(m_pScratchTexture.get(), brush, colour, x, y, pressure, interval, dirty);
    m_pStrokeTexture->DrawTexture(m_pScratchTexture.get(), 0, 0, w, h, 1.0f, 1.0f, nullptr);
    // The whole scratch is marked inked, so the next partial clear, or FinishRefresh, clears all
    // of it.
    m_rectScratchInk = {0, 0, int(w), int(h)};
    return;
  }
  // Clearing and composing the whole texture for every point costs milliseconds in software
  // GL; outside the cells the point changed the scratch is transparent and adds nothing.
  if (m_rectScratchInk.width > 0 && m_rectScratchInk.height > 0)
    m_pScratchTexture->Clear(0, 0, 0, 0, &m_rectScratchInk);
  // This point's own map, so the footprint covers only this point's cells even when the caller's
  // map gathers a whole stroke.
  DirtyCellMap cells;
  layer->StrokeTo(m_pScratchTexture.get(), brush, colour, x, y, pressure, interval, &cells);
  if (dirty) dirty->insert(cells.begin(), cells.end());
  // The footprint is kept so that the next point clears exactly this rectangle of the scratch. It
  // is empty when the layer is invisible or no cell changed, and then nothing is composed.
  m_rectScratchInk = layer->CellsFootprint(*m_pScratchTexture, cells);
  if (m_rectScratchInk.width > 0 && m_rectScratchInk.height > 0)
    m_pStrokeTexture->DrawTexture(m_pScratchTexture.get(), 0, 0, w, h, 1.0f, 1.0f, nullptr,
                                  &m_rectScratchInk);
}

// Clears the whole scratch and marks all of it inked, so a later partial clear covers whatever the
// layer draws into it.
CDisplayTexture* CPaintCanvas::ClearScratchForLayer() {
  m_pScratchTexture->Clear(0, 0, 0, 0);
  m_rectScratchInk = {0, 0, m_pScratchTexture->GetWidth(), m_pScratchTexture->GetHeight()};
  return m_pScratchTexture.get();
}

// The last point is drawn again with zero pressure. When the display is not done, layers refresh
// if the caller does not restrict refresh to visible layers, or if this layer is visible. The
// change is ended only if StrokeBegin opened it.
void CPaintCanvas::StrokeEnd(CPaintLayer* layer, bool refreshOnlyVisible) {
  // The engine ends its stroke on a point with a negative interval; it is not logged.
  if (m_lastPoint.valid)
    DrawPoint(layer, m_lastPoint.brush, m_lastPoint.colour, m_lastPoint.x, m_lastPoint.y, 0.0f,
              -1.0f, nullptr);
  m_lastPoint = LastPoint{};
  layer->ResetStrokeDirty();
  LogEvent(kEventEndOneStroke, {float(layer->GetLayerID())});
  // Raising the id here gives the next stroke an id of its own.
  m_nStrokeID += 1;
  if (m_nDisplayState != kDisplayDone && (!refreshOnlyVisible || layer->IsVisible()))
    RefreshLayers(false);
  if (m_bStrokeChange) {
    m_bStrokeChange = false;
    EndChange();
  }
}

void CPaintCanvas::BeginOneStroke() {
  // Nothing happens when the active layer is missing or is not a raster layer.
  if (auto* layer = dynamic_cast<CPaintLayer*>(GetActiveLayer())) StrokeBegin(layer);
}

void CPaintCanvas::StrokeTo(CR_HBRUSH brush, std::uint32_t colour, int x, int y, float pressure,
                            float interval, DirtyCellMap* dirty) {
  auto* layer = dynamic_cast<CPaintLayer*>(GetActiveLayer());
  if (!layer) return;
  DrawPoint(layer, brush, colour, x, y, pressure, interval, dirty);
  // Stored after drawing, so StrokeEnd can finish the engine's stroke on this brush, colour and
  // position.
  m_lastPoint = LastPoint{true, brush, colour, x, y};
  LogEvent(kEventStrokeTo, {0.0f, float(colour), float(x), float(y), pressure, interval});
}

void CPaintCanvas::EndOneStroke() {
  if (auto* layer = dynamic_cast<CPaintLayer*>(GetActiveLayer())) StrokeEnd(layer, false);
}

// Stroke brackets by layer id. Unlike the active-layer pair, StrokeEnd here refreshes only if the
// layer is visible.
void CPaintCanvas::LayerBeginOneStroke(int id) {
  if (CPaintLayer* layer = FindRasterLayer(id)) StrokeBegin(layer);
}

void CPaintCanvas::LayerEndOneStroke(int id) {
  if (CPaintLayer* layer = FindRasterLayer(id)) StrokeEnd(layer, true);
}

// ---- content ------------------------------------------------------------------------------------

int CPaintCanvas::Layer_Clear(int id) {
  // A text layer is cleared by setting empty text, which logs a text event and opens no stroke
  // bracket. Any other layer is cleared inside a stroke bracket whose clear event is logged
  // between begin and end.
  CVirtualLayer* found = Layer_Find(id);
  if (!found) return -1;
  if (found->GetLayerType() == kLayerTypeText) {
    Text_SetText(id, "");
    return 0;
  }
  auto* layer = static_cast<CPaintLayer*>(found);
  StrokeBegin(layer);
  // The active layer redraws its zeroed cells into the active texture directly and notifies the
  // callback. Other layers have no texture of their own to draw into, so the layers are refreshed.
  if (layer == GetActiveLayer()) {
    layer->Clear(m_pActiveTexture.get(), m_nStrokeID);
    if (m_pfnCallback) m_pfnCallback(1, 0);
  } else {
    layer->Clear(nullptr, m_nStrokeID);
    RefreshLayers(false);
  }
  LogEvent(kEventLayerClear, {float(id)});
  StrokeEnd(layer, true);
  return 0;
}

// Returns -1 for a missing id, -2 for a layer that is not a paint or image layer, and -1 when
// there is no active layer. Only a layer that is not active triggers a refresh afterwards.
int CPaintCanvas::LayerPaint_ImportImageData(int id, const std::uint8_t* rgba, int width,
                                             int height, int x, int y) {
  CVirtualLayer* found = Layer_Find(id);
  if (!found) return -1;
  const int type = found->GetLayerType();
  if (type != kLayerTypePaint && type != kLayerTypeImage) return -2;
  if (!GetActiveLayer()) return -1;
  auto* layer = static_cast<CPaintLayer*>(found);
  const bool isActive = layer == GetActiveLayer();
  const CSKCurrentCanvasScope current(this);  // an image layer makes its picture
  StrokeBegin(layer);
  layer->ImportImageData(isActive ? m_pActiveTexture.get() : nullptr, rgba, width, height, x, y,
                         m_nStrokeID);
  if (!isActive) RefreshLayers(false);
  LogEvent(kEventLayerImportImage, {float(id), float(width), float(height), float(x), float(y)});
  StrokeEnd(layer, true);
  return 0;
}

// Returns -1 for a missing id, -2 for a non-paint layer, and -1 with no active layer or with a
// transform that is not invertible.
int CPaintCanvas::Layer_ApplyTransform(int id, const AFFINE_TRANSFORM& t) {
  CVirtualLayer* found = Layer_Find(id);
  if (!found) return -1;
  if (found->GetLayerType() != kLayerTypePaint) return -2;
  if (!GetActiveLayer()) return -1;
  // Refused before the bracket: a transform the layer refuses must log nothing.
  if (!CPaintLayer::IsInvertible(t)) return -1;

  auto* layer = static_cast<CPaintLayer*>(found);
  const bool isActive = layer == GetActiveLayer();
  int oldX = 0, oldY = 0;
  // The offset is read before the transform resets it to (0, 0).
  layer->GetOffset(&oldX, &oldY);
  StrokeBegin(layer);
  // The active texture is emptied, so only the transformed cells the layer draws into it remain.
  if (isActive) m_pActiveTexture->Clear(0, 0, 0, 0);
  int rc;
  {
    // The layer moves its cells to offset (0, 0).
    std::unique_lock lock(m_mutexLayers);
    // The exclusive lock keeps Layer_CopyToContinuousMemory, which holds the shared side of
    // m_mutexLayers, from reading cells while they move.
    rc = layer->ApplyTransform(isActive ? m_pActiveTexture.get() : nullptr, t, m_nStrokeID);
  }
  // The event is logged only when the offset actually moved. It is placed inside the bracket, and
  // undo restores the old offset stored in its last two values, stepping on while inside the
  // bracket.
  if (rc == 0 && (oldX != 0 || oldY != 0))
    LogEvent(kEventLayerSetOffset, {float(id), 0.0f, 0.0f, float(oldX), float(oldY)});
  if (!isActive) RefreshLayers(false);
  StrokeEnd(layer, true);
  return 0;
}

// Opens no stroke bracket and logs nothing. Non-positive column or row counts return 0 with no
// change.
int CPaintCanvas::SetCellsColor(int id, int cx, int cy, std::uint32_t colour, int columns,
                                int rows) {
  CVirtualLayer* found = Layer_Find(id);
  if (!found) return -1;
  if (found->GetLayerType() != kLayerTypePaint) return -2;
  if (!GetActiveLayer()) return -1;
  if (columns <= 0 || rows <= 0) return 0;
  auto* layer = static_cast<CPaintLayer*>(found);
  const bool isActive = layer == GetActiveLayer();
  layer->SetCellsColor(isActive ? m_pActiveTexture.get() : nullptr, cx, cy, colour, columns, rows);
  if (!isActive) RefreshLayers(false);
  return 0;
}

// Null when the id is missing or names a layer that is not a raster layer.
std::uint8_t* CPaintCanvas::Layer_GetCellBuffer(int id, int cx, int cy, int readOnly) {
  CPaintLayer* layer = FindRasterLayer(id);
  return layer ? layer->GetCellBuffer(cx, cy, readOnly) : nullptr;
}

// Text layers return -2. Selection layers draw their cell into the active texture. Paint layers
// fetch the cell writable and then redraw it into the active texture. Any other type returns 0
// untouched.
int CPaintCanvas::Layer_UpdateCell(int id, int cx, int cy, int flag) {
  CVirtualLayer* found = Layer_Find(id);
  if (!found) return -1;
  switch (found->GetLayerType()) {
    case kLayerTypeText:
      return -2;
    case kLayerTypeSelection:
      return static_cast<CSelectionLayer*>(found)->DrawSelectionCell(m_pActiveTexture.get(), cx,
                                                                     cy, flag, nullptr);
    case kLayerTypePaint: {
      auto* layer = static_cast<CPaintLayer*>(found);
      layer->GetCellBuffer(cx, cy, 0);
      return layer->RedrawCell(m_pActiveTexture.get(), cx, cy, flag);
    }
    default:
      return 0;
  }
}

int CPaintCanvas::Layer_SaveCell(int id, int cx, int cy) {
  CVirtualLayer* found = Layer_Find(id);
  if (!found) return -1;
  if (found->GetLayerType() == kLayerTypeText) return -2;
  return static_cast<CPaintLayer*>(found)->SaveCell(cx, cy);
}

// The shared lock is held across both the lookup and the copy, so Layer_ApplyTransform cannot move
// cells mid-copy.
int CPaintCanvas::Layer_CopyToContinuousMemory(int id, const LayerRect& rect, std::uint8_t* rgba) {
  std::shared_lock lock(m_mutexLayers);
  CVirtualLayer* found = Layer_Find(id);
  if (!found) return -1;
  if (found->GetLayerType() == kLayerTypeText) return -2;
  return static_cast<CPaintLayer*>(found)->CopyToContinuousMemory(rect.x, rect.y, rect.w, rect.h,
                                                                  rgba);
}
