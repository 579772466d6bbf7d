// The layer list: adding, removing, reordering and activating layers and their properties.
#include <algorithm>
#include <chrono>
#include <thread>

#include "Database.h"
#include "DisplayTexture.h"
#include "ImageLayer.h"
#include "PaintCanvas.h"
#include "StoredNumbers.h"
#include "SKContextInfo.h"
#include "SelectionLayer.h"
#include "TextLayer.h"

namespace {

// A fresh row is visible, fully opaque and active. Its other fields keep their default-constructed
// values.
sk_layer_info NewLayerRow(int id, int type, double order) {
  sk_layer_info row;
  row.layerID = id;
  row.layerType = type;
  row.dOrder = order;
  row.bVisible = 1;
  row.nAlpha = 255;
  row.bActive = 1;
  return row;
}

}  // namespace

// Builds the layer class matching the row's type; any unrecognised type becomes a paint layer.
// Each layer starts with the canvas's current view rect.
std::unique_ptr<CVirtualLayer> CPaintCanvas::MakeLayer(const sk_layer_info& row, int version) {
  // A layer's textures are this canvas's, also while a playback or a preview is current.
  const CSKCurrentCanvasScope current(this);
  const LayerRect& v = m_rectView;
  CDatabase* db = m_pDatabase.get();
  switch (row.layerType) {
    case kLayerTypeText:
      return std::make_unique<CTextLayer>(row, v.x, v.y, v.w, v.h, db, LayerNotify, this, version);
    case kLayerTypeImage:
      return std::make_unique<CImageLayer>(row, v.x, v.y, v.w, v.h, db, LayerNotify, this,
                                           version);
    case kLayerTypeSelection:
      return std::make_unique<CSelectionLayer>(row, v.x, v.y, v.w, v.h, db, LayerNotify, this,
                                               version);
    default:
      return std::make_unique<CPaintLayer>(row, v.x, v.y, v.w, v.h, db, LayerNotify, this,
                                           version);
  }
}

// Layers with equal orders keep their previous positions, so a newly pushed layer with an equal
// order ends up after the existing ones.
void CPaintCanvas::SortLayers() {
  // Stable: orders become equal after many insertions at one place.
  std::stable_sort(m_vectorPaintLayer.begin(), m_vectorPaintLayer.end(),
                   [](const auto& a, const auto& b) { return a->GetOrder() < b->GetOrder(); });
}

// Push and sort happen under the exclusive lock, so GetBoundRect readers never see the vector
// mid-change. The returned pointer is still owned by the list.
CVirtualLayer* CPaintCanvas::InsertLayer(std::unique_ptr<CVirtualLayer> layer) {
  CVirtualLayer* raw = layer.get();
  std::unique_lock lock(m_mutexLayers);
  m_vectorPaintLayer.push_back(std::move(layer));
  SortLayers();
  return raw;
}

// The caller must pass a valid position; nothing here checks it.
std::unique_ptr<CVirtualLayer> CPaintCanvas::TakeLayer(int position) {
  std::unique_lock lock(m_mutexLayers);
  std::unique_ptr<CVirtualLayer> layer = std::move(m_vectorPaintLayer[position]);
  m_vectorPaintLayer.erase(m_vectorPaintLayer.begin() + position);
  return layer;
}

// The new id is one above the greatest id the database reports. A negative answer gives -1.
int CPaintCanvas::NewLayerID() {
  const int greatest = m_pDatabase->GetMaxLayerIDBelow();
  return greatest < 0 ? -1 : greatest + 1;
}

void CPaintCanvas::DeactivateActive() {
  if (CVirtualLayer* active = Layer_Find(Layer_GetActive())) active->SetActive(0);
}

double CPaintCanvas::Layer_OrderForIndex(int position) const {
  const auto& list = m_vectorPaintLayer;
  if (list.empty()) return 1.0;
  if (position <= 0) return list.front()->GetOrder() * 9.0 / 10.0;
  if (position >= static_cast<int>(list.size())) return list.back()->GetOrder() + 1.0;
  return (list[position]->GetOrder() + list[position - 1]->GetOrder()) * 0.5;
}

// Only paint, text and image layers can be added here; the selection layer is added through
// Layer_AddSelection.
int CPaintCanvas::Layer_Add(int position, int type, int id, int version, int mode) {
  if (type != kLayerTypePaint && type != kLayerTypeText && type != kLayerTypeImage) return -1;
  return AddLayer(position, type, id, version, mode);
}

// An id of -1 asks for a new one. Mode 1 undeletes the stored row and reads it back; any other
// mode builds a new row at the order for position. Returns the id.
int CPaintCanvas::AddLayer(int position, int type, int id, int version, int mode) {
  if (id == -1 && (id = NewLayerID()) < 0) return -1;
  sk_layer_info row;
  if (mode == 1) {
    m_pDatabase->SetLayerDeleted(0, id);
    std::vector<sk_layer_info> rows;
    if (m_pDatabase->ReadLayerInfo(id, rows) != 0) return -1;
    row = rows.front();
  } else {
    row = NewLayerRow(id, type, Layer_OrderForIndex(position));
  }
  // The selection layer comes back beside the active paint layer.
  if (type != kLayerTypeSelection) DeactivateActive();
  // The passed type replaces the stored one, in mode 1 as well.
  row.layerType = type;
  std::unique_ptr<CVirtualLayer> made = MakeLayer(row, version);
  made->SetRecord(m_bRecord);
  CVirtualLayer* layer = InsertLayer(std::move(made));
  LogEvent(kEventLayerAdd, {float(id), float(position), float(type)});
  layer->WriteLayerInfo();
  RefreshLayers(false);
  return id;
}

// Position, visibility, activity and type are read before removal, so the logged event holds what
// is needed to restore the layer.
int CPaintCanvas::Layer_Delete(int id) {
  CVirtualLayer* found = Layer_Find(id);
  if (!found) return -1;
  const int position = PositionOf(found);
  const int visible = found->IsVisible();
  const int active = found->IsActive();
  const int type = found->GetLayerType();
  // Out of the list under the lock; destroyed (its loader joined) after it, or, inside a change,
  // kept until the change is stored, so that taking the change back can put it back.
  std::unique_ptr<CVirtualLayer> taken = TakeLayer(position);
  if (m_nChangeDepth > 0) {
    taken->StopLoader();
    m_vectorChangeDeleted.push_back(std::move(taken));
  }
  // After a move into the kept list this does nothing. Outside a change, it destroys the layer.
  taken.reset();

  // The neighbour at the same place, or below; never the selection layer.
  int next = std::min(position, static_cast<int>(m_vectorPaintLayer.size()) - 1);
  while (next >= 0 && m_vectorPaintLayer[next]->GetLayerType() == kLayerTypeSelection) --next;
  if (next >= 0) m_vectorPaintLayer[next]->SetActive(1);

  RefreshLayers(false);
  LogEvent(kEventLayerDelete, {float(id), float(position), float(visible), float(active), float(type)});
  // The row is only marked deleted, which is what lets mode 1 of AddLayer bring it back.
  m_pDatabase->SetLayerDeleted(1, id);
  return 0;
}

int CPaintCanvas::Layer_ChangeOrder(int id, int position) {
  CVirtualLayer* layer = Layer_Find(id);
  const std::size_t count = m_vectorPaintLayer.size();
  // The unsigned cast also rejects negative positions. position is the layer's final index.
  if (!layer || static_cast<unsigned>(position) >= count || count < 2) return -1;
  const int old = PositionOf(layer);
  if (old == position) return 0;
  {
    std::unique_lock lock(m_mutexLayers);
    auto& list = m_vectorPaintLayer;
    std::unique_ptr<CVirtualLayer> taken = std::move(list[old]);
    list.erase(list.begin() + old);
    double order;
    // The order is computed against the list without the moved layer. Moving position 0 to 2 in
    // orders 1, 2, 3 leaves [2, 3]; position 2 equals the size, so the order is 4.0.
    if (position == 0) {
      order = list.front()->GetOrder() * 9.0 / 10.0;
    } else if (position == static_cast<int>(list.size())) {
      order = list.back()->GetOrder() + 1.0;
    } else {
      order = (list[position - 1]->GetOrder() + list[position]->GetOrder()) * 0.5;
    }
    taken->SetOrder(order);
    list.insert(list.begin() + position, std::move(taken));
  }
  RefreshLayers(false);
  LogEvent(kEventLayerChangeOrder, {float(id), float(position), float(old)});
  return 0;
}

int CPaintCanvas::Layer_SetActive(int id) {
  CVirtualLayer* layer = Layer_Find(id);
  if (!layer) return -1;
  const int previous = Layer_GetActive();
  // Activating the layer that is already active returns -1.
  if (id == previous) return -1;
  // Activating the selection layer leaves the previous layer active as well.
  if (previous != -1 && layer->GetLayerType() != kLayerTypeSelection)
    Layer_Find(previous)->SetActive(0);
  layer->SetActive(1);
  RefreshLayers(false);
  LogEvent(kEventLayerSetActive, {float(id), float(previous)});
  return 0;
}

// Only one selection layer exists, under a fixed id, and its large order sorts it after ordinary
// layers. It starts inactive. Returns -1 if it already exists.
int CPaintCanvas::Layer_AddSelection(int version) {
  if (Layer_Find(kSelectionLayerID)) return -1;
  sk_layer_info row = NewLayerRow(kSelectionLayerID, kLayerTypeSelection, 99999.0);
  row.bActive = 0;
  std::unique_ptr<CVirtualLayer> made = MakeLayer(row, version);
  made->SetRecord(m_bRecord);
  CVirtualLayer* layer = InsertLayer(std::move(made));
  LogEvent(kEventLayerAddSelection, {float(kSelectionLayerID), float(kSelectionLayerID), 3.0f});
  layer->WriteLayerInfo();
  RefreshLayers(false);
  return kSelectionLayerID;
}

// Creates the selection layer on demand. Only the low byte of flag counts, and values above 1 are
// ignored. Every path returns 0.
int CPaintCanvas::Layer_SetSelectionActive(int flag) {
  if (!Layer_Find(kSelectionLayerID)) Layer_AddSelection(-1);
  CVirtualLayer* selection = Layer_Find(kSelectionLayerID);
  const int wanted = flag & 0xff;
  if (!selection || wanted > 1 || wanted == selection->IsActive()) return 0;
  selection->SetActive(wanted);
  RefreshLayers(false);
  LogEvent(kEventSetSelectionActive, {float(kSelectionLayerID), float(wanted)});
  return 0;
}

// Returns -1 for a missing source, a source with no strokes, or no free id, and -2 for a text
// source. The copy goes directly above the source and takes its visibility, offset, method and
// bounds.
int CPaintCanvas::Layer_Copy(int source, int newID, int version) {
  CVirtualLayer* from = Layer_Find(source);
  if (!from) return -1;
  // A copy is always a raster layer of its row's type; text has no cells to copy.
  if (from->GetLayerType() == kLayerTypeText) return -2;
  if (m_pDatabase->GetMaxStrokeID(source) < 0) return -1;
  if (newID == -1 && (newID = NewLayerID()) < 0) return -1;
  DeactivateActive();
  sk_layer_info row = NewLayerRow(newID, from->GetLayerType(),
                                  Layer_OrderForIndex(PositionOf(from) + 1));
  row.bVisible = from->IsVisible();
  from->GetOffset(&row.nOffsetX, &row.nOffsetY);
  row.nMethod = from->GetMethod();
  // The copy is the same picture: an image layer draws its cells within these bounds.
  const LayerRect bounds = from->GetBounds();
  row.nLeft = bounds.x;
  row.nTop = bounds.y;
  row.nWidth = bounds.w;
  row.nHeight = bounds.h;
  // Cells are copied in the database only while recording.
  if (m_bRecord) m_pDatabase->CopyLayer(source, newID);
  m_pDatabase->WriteLayerInfo(row);
  std::unique_ptr<CVirtualLayer> made = MakeLayer(row, version);
  made->SetRecord(m_bRecord);
  InsertLayer(std::move(made));
  LogEvent(kEventLayerCopy, {float(source), float(newID)});
  // The stroke id advances so that later work does not share it.
  m_nStrokeID += 1;
  RefreshLayers(false);
  return 0;
}

// The same type makes a copy. A paint source returns -2. Any pair other than text to paint returns
// 0 and does nothing. Empty text bounds return -3.
int CPaintCanvas::Layer_ConvertType(int source, int type, int newID, int version) {
  CVirtualLayer* from = Layer_Find(source);
  if (!from) return -1;
  if (type == from->GetLayerType()) return Layer_Copy(source, newID, version);
  if (from->GetLayerType() == kLayerTypePaint) return -2;
  if (from->GetLayerType() != kLayerTypeText || type != kLayerTypePaint) return 0;
  auto* text = static_cast<CTextLayer*>(from);
  const LayerRect bounds = text->GetBoundRect();
  if (bounds.w == 0 || bounds.h == 0) return -3;
  if (newID == -1 && (newID = NewLayerID()) < 0) return -1;
  // The text is rendered into cells only while recording.
  if (m_bRecord) RenderTextToCells(*text, bounds, newID);

  if (CVirtualLayer* first = GetFirstActiveLayer()) first->SetActive(0);
  sk_layer_info row = NewLayerRow(newID, kLayerTypePaint, Layer_OrderForIndex(PositionOf(from) + 1));
  row.bVisible = from->IsVisible();
  row.nMethod = from->GetMethod();
  m_pDatabase->WriteLayerInfo(row);
  std::unique_ptr<CVirtualLayer> made = MakeLayer(row, version);
  made->SetRecord(m_bRecord);
  InsertLayer(std::move(made));
  LogEvent(kEventLayerConvertType, {float(source), float(newID), 0.0f});
  m_nStrokeID += 1;
  RefreshLayers(false);
  return 0;
}

// Draws the text tile by tile, 1:1, and stores each tile top row first under the current stroke.
void CPaintCanvas::RenderTextToCells(CTextLayer& text, const LayerRect& bounds, int newID) {
  constexpr int kTile = 1024;
  CDisplayTexture target(kTile, kTile);
  std::vector<std::uint8_t> pixels(std::size_t(kTile) * kTile * 4);
  std::vector<std::uint8_t> flipped(pixels.size());
  const LayerRect savedView = text.GetViewRect();
  const std::size_t stride = std::size_t(kTile) * 4;
  // The tile count is rounded up. For example, a height of 2500 gives (2499) / 1024 = 2, so rows 0
  // to 2.
  for (int i = 0; i <= (bounds.h - 1) / kTile; ++i) {
    for (int j = 0; j <= (bounds.w - 1) / kTile; ++j) {
      const int x = bounds.x + kTile * j, y = bounds.y + kTile * i;
      text.SetViewRect(x, y, kTile, kTile);
      target.Clear(0, 0, 0, 0);
      text.ResetState();
      text.UpdateInfoToTexture(&target);
      // A tile whose pixels cannot be read is skipped, and its cells stay unwritten.
      if (target.ReadPixels(pixels.data(), nullptr) != 0) continue;
      // Row r takes source row kTile-1-r, which reverses the row order read back.
      for (int r = 0; r < kTile; ++r)
        std::copy_n(pixels.data() + (kTile - 1 - r) * stride, stride, flipped.data() + r * stride);
      m_pDatabase->PasteImageDataToLayer(x, y, newID, flipped.data(), kTile, kTile, m_nStrokeID);
    }
  }
  // The layer's own view is restored after the tiles have moved it.
  text.SetViewRect(savedView.x, savedView.y, savedView.w, savedView.h);
}

int CPaintCanvas::Layer_SetVisible(int id, int flag) {
  CVirtualLayer* layer = Layer_Find(id);
  if (!layer) return -1;
  const int wanted = flag & 0xff;
  // Only the low byte counts. A value above 1, or no change, returns 0 without logging.
  if (wanted > 1 || wanted == layer->IsVisible()) return 0;
  const CSKCurrentCanvasScope current(this);  // showing an image layer makes its picture
  layer->SetVisible(wanted);
  RefreshLayers(false);
  LogEvent(kEventLayerSetVisible, {float(id), float(wanted)});
  return 0;
}

// An alpha equal to the committed value ends a preview and returns -1. Otherwise the new alpha is
// set, and refreshing only the active layer is enough when this is the active layer. An event is
// logged only when commit's low byte is 1. For example, committed 255, drag to 128 with commit 0,
// release at 128 with commit 1: the log records 128 replacing 255.
int CPaintCanvas::Layer_SetAlpha(int id, int alpha, int commit) {
  CVirtualLayer* layer = Layer_Find(id);
  if (!layer) return -1;
  const bool isActive = layer == GetActiveLayer();
  const int committed = layer->GetCommittedAlpha();
  if (alpha == committed) {
    // Ends a preview: the committed value comes back on screen, nothing is logged.
    if (layer->GetAlpha() != committed) {
      layer->SetAlpha(committed, 0);
      RefreshLayers(isActive);
    }
    return -1;
  }
  layer->SetAlpha(alpha, commit);
  RefreshLayers(isActive);
  if ((commit & 0xff) == 1) LogEvent(kEventLayerSetAlpha, {float(id), float(alpha), float(committed)});
  return 0;
}

int CPaintCanvas::Layer_SetOffset(int id, int x, int y) {
  CVirtualLayer* layer = Layer_Find(id);
  if (!layer) return -1;
  // Offsets are added to cell positions times 64: held where that cannot overflow.
  using storednumbers::kMaxCoordinate;
  x = int(std::clamp<std::int64_t>(x, -kMaxCoordinate, kMaxCoordinate));
  y = int(std::clamp<std::int64_t>(y, -kMaxCoordinate, kMaxCoordinate));
  int oldX = 0, oldY = 0;
  layer->GetOffset(&oldX, &oldY);
  {
    std::unique_lock lock(m_mutexLayers);
    // Set under the exclusive lock so GetBoundRect readers see a consistent layer. No refresh is
    // started here.
    layer->SetOffset(x, y);
  }
  LogEvent(kEventLayerSetOffset, {float(id), float(x), float(y), float(oldX), float(oldY)});
  return 0;
}

int CPaintCanvas::Layer_SetBounds(int id, int left, int top, int width, int height) {
  CVirtualLayer* layer = Layer_Find(id);
  if (!layer) return -1;
  using storednumbers::kMaxCoordinate;
  using storednumbers::kMaxLayerSide;
  left = int(std::clamp<std::int64_t>(left, -kMaxCoordinate, kMaxCoordinate));
  top = int(std::clamp<std::int64_t>(top, -kMaxCoordinate, kMaxCoordinate));
  // Widths and heights are clamped to be non-negative.
  width = int(std::clamp<std::int64_t>(width, 0, kMaxLayerSide));
  height = int(std::clamp<std::int64_t>(height, 0, kMaxLayerSide));
  const LayerRect old = layer->GetBounds();
  {
    std::unique_lock lock(m_mutexLayers);
    layer->SetBounds(left, top, width, height);
  }
  LogEvent(kEventLayerSetBounds, {float(id), float(left), float(top), float(width), float(height),
                                  float(old.x), float(old.y), float(old.w), float(old.h)});
  return 0;
}

// A full refresh stops any running loaders, clears all three textures, resets every layer and
// starts loading from the first one; RefreshDisplay carries it on. activeOnly first waits for the
// current refresh to finish or the view to change, then reloads only the active layer, keeping
// below and above.
int CPaintCanvas::RefreshLayers(bool activeOnly) {
  if (!activeOnly) {
    if (m_nDisplayState == kDisplayRefreshing) StopLayerLoaders();
    m_nDisplayState = kDisplayRefreshing;
    m_pActiveTexture->Clear(0, 0, 0, 0);
    m_pAboveTexture->Clear(0, 0, 0, 0);
    m_pBelowTexture->Clear(0, 0, 0, 0);
    m_bBelowInked = m_bAboveInked = false;
    for (const auto& layer : m_vectorPaintLayer) layer->ResetState();
    if (!m_vectorPaintLayer.empty()) StartLayerRefresh(*m_vectorPaintLayer.front());
    return 0;
  }
  for (;;) {
    // The event count is read before RefreshDisplay, so an event arriving during it still ends the
    // wait at once rather than after the 5 ms.
    const std::uint64_t seen = LayerEventCount();
    RefreshDisplay();
    if (m_nDisplayState == kDisplayDone || m_nDisplayState == kDisplayViewChanged) break;
    WaitLayerEventAfter(seen, std::chrono::milliseconds(5));
  }
  // The state becomes refreshing even when there is no active layer to reload.
  m_nDisplayState = kDisplayRefreshing;
  m_pActiveTexture->Clear(0, 0, 0, 0);
  if (CVirtualLayer* active = GetActiveLayer()) {
    active->ResetState();
    StartLayerRefresh(*active);
  }
  return 0;
}
