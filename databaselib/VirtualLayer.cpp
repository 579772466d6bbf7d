/*
 * Holds the state every layer shares: its stored row fields, view rectangles, thumbnail, filter
 * chain, and preview offset and transform. Setters that change a stored field write the whole row
 * back through WriteLayerInfo, which GetProperties builds; SetAlpha writes only on commit. The
 * filter chain lives as CImageFilter objects in m_vectorFilters, with m_strFilterChain as its
 * serialised form, rebuilt after each change. ApplyFilterChainString moves the objects one step
 * toward a logged chain string. The two view rectangles are guarded by m_mutexView.
 */
#include "VirtualLayer.h"

#include <cassert>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "Database.h"
#include "DisplayTexture.h"
#include "ImageFilter.h"

CVirtualLayer::CVirtualLayer(CDatabase* database, const sk_layer_info& info, int viewX, int viewY,
                             int viewW, int viewH, LAYER_EVENT_FUNC eventFunc, void* context)
    : m_pDatabase(database),
      m_nLayerID(info.layerID),
      m_nLayerType(info.layerType),
      m_dOrder(info.dOrder),
      m_bVisible(info.bVisible),
      m_nAlpha(info.nAlpha),
      m_nCommittedAlpha(info.nAlpha),
      m_nMethod(info.nMethod),
      m_bActive(info.bActive),
      m_nOffsetX(info.nOffsetX),
      m_nOffsetY(info.nOffsetY),
      m_nLeft(info.nLeft),
      m_nTop(info.nTop),
      m_nWidth(info.nWidth),
      m_nHeight(info.nHeight),
      m_rectLoadedView{viewX, viewY, viewW, viewH},
      m_rectRequestedView{viewX, viewY, viewW, viewH},
      m_pEventFunc(eventFunc),
      m_pContext(context) {
  // The thumbnail texture is made even without a database and cleared to all zero (transparent
  // black).
  m_pThumbnail = std::make_unique<CDisplayTexture>(kThumbnailSize, kThumbnailSize);
  m_pThumbnail->Clear(0, 0, 0, 0);

  if (!m_pDatabase) return;
  myeventinfo event;
  // The newest filter-chain event logged for this layer id; found is 0 when one exists and -1 when
  // none does.
  const int found = m_pDatabase->GetMaxEventFromClass(event, kFilterChainEventClass,
                                                      static_cast<float>(m_nLayerID), -1);
  if (found == 0) {
    // One application adds at most one filter; a logged chain of several is built whole.
    for (int before = -1; before != GetFilterCount();) {
      before = GetFilterCount();
      ApplyFilterChainString(event.FileName);
    }
    // The logged string is kept as given, replacing the one ReserialiseChain built.
    m_strFilterChain = event.FileName;
  } else if (found != -1) {
    std::printf("Assertion CVirtualLayer: false\n");
  }
}

CVirtualLayer::~CVirtualLayer() = default;

int CVirtualLayer::SetRecord(int flag) {
  m_bRecord = flag;
  return flag;
}

// The loaded view is copied under m_mutexView, so a concurrent SetLoadedViewRect cannot tear it.
LayerRect CVirtualLayer::GetViewRect() {
  std::lock_guard lock(m_mutexView);
  return m_rectLoadedView;
}

LayerRect CVirtualLayer::GetRequestedViewRect() const {
  std::lock_guard lock(m_mutexView);
  return m_rectRequestedView;
}

void CVirtualLayer::SetLoadedViewRect(const LayerRect& rect) {
  std::lock_guard lock(m_mutexView);
  m_rectLoadedView = rect;
}

int CVirtualLayer::SetViewRect(int x, int y, int w, int h) {
  {
    std::lock_guard lock(m_mutexView);
    // Both rectangles take the new view under one lock, then the state goes back to reset.
    m_rectLoadedView = m_rectRequestedView = LayerRect{x, y, w, h};
  }
  ResetState();
  return 0;
}

int CVirtualLayer::SetActive(int flag) {
  // Only the low byte of the flag is kept; e.g. 0x100 becomes 0. SetVisible does the same.
  m_bActive = flag & 0xff;
  WriteLayerInfo();
  return 0;
}

int CVirtualLayer::SetOrder(double order) {
  m_dOrder = order;
  WriteLayerInfo();
  return 0;
}

int CVirtualLayer::SetVisible(int flag) {
  m_bVisible = flag & 0xff;
  WriteLayerInfo();
  return 0;
}

int CVirtualLayer::SetAlpha(int value, int commit) {
  m_nAlpha = value;
  // Without commit, the alpha changes only in memory; the committed value and the stored row stay
  // as they were.
  if (commit & 0xff) {
    m_nCommittedAlpha = value;
    WriteLayerInfo();
  }
  return 0;
}

int CVirtualLayer::SetMethod(int method) {
  m_nMethod = method;
  WriteLayerInfo();
  return 0;
}

int CVirtualLayer::SetOffset(int x, int y) {
  m_nOffsetX = x;
  m_nOffsetY = y;
  WriteLayerInfo();
  // A committed offset ends any preview offset.
  m_bPreviewOffset = false;
  return 0;
}

int CVirtualLayer::GetOffset(int* x, int* y) {
  *x = m_nOffsetX;
  *y = m_nOffsetY;
  return 0;
}

int CVirtualLayer::GetThumbnailSize(int* w, int* h) {
  *w = kThumbnailSize;
  *h = kThumbnailSize;
  return 0;
}

int CVirtualLayer::GetThumbnail(std::uint8_t* dest) {
  m_pThumbnail->ReadPixels(dest, nullptr);
  return 0;
}

int CVirtualLayer::ResetState() {
  SetState(kLayerStateReset);
  return 0;
}

int CVirtualLayer::StartRefresh() {
  // Any running loader is stopped before the state becomes loading.
  StopLoader();
  SetState(kLayerStateLoading);
  return 0;
}

// The base layer draws nothing and just reports its current state.
int CVirtualLayer::UpdateInfoToTexture(CDisplayTexture*) { return GetState(); }

LayerRect CVirtualLayer::GetBounds() { return {m_nLeft, m_nTop, m_nWidth, m_nHeight}; }

int CVirtualLayer::SetBounds(int left, int top, int width, int height) {
  m_nLeft = left;
  m_nTop = top;
  m_nWidth = width;
  m_nHeight = height;
  WriteLayerInfo();
  return 0;
}

CVirtualLayer::Properties CVirtualLayer::GetProperties() const {
  Properties properties;
  sk_layer_info& info = properties.row;
  info.layerID = m_nLayerID;
  info.layerType = m_nLayerType;
  info.dOrder = m_dOrder;
  info.bVisible = m_bVisible;
  info.nOffsetX = m_nOffsetX;
  info.nOffsetY = m_nOffsetY;
  info.nAlpha = m_nAlpha;
  info.nMethod = m_nMethod;
  info.bActive = m_bActive.load();
  // The row always reads as not deleted.
  info.bDelete = 0;
  info.nLeft = m_nLeft;
  info.nTop = m_nTop;
  info.nWidth = m_nWidth;
  info.nHeight = m_nHeight;
  // committedAlpha travels beside the row, which carries the live alpha.
  properties.committedAlpha = m_nCommittedAlpha;
  return properties;
}

// Layer id and type are left unchanged, and nothing is written to the database.
void CVirtualLayer::RestoreProperties(const Properties& properties) {
  const sk_layer_info& info = properties.row;
  m_dOrder = info.dOrder;
  m_bVisible = info.bVisible;
  m_nOffsetX = info.nOffsetX;
  m_nOffsetY = info.nOffsetY;
  m_nAlpha = info.nAlpha;
  m_nCommittedAlpha = properties.committedAlpha;
  m_nMethod = info.nMethod;
  m_bActive = info.bActive;
  m_nLeft = info.nLeft;
  m_nTop = info.nTop;
  m_nWidth = info.nWidth;
  m_nHeight = info.nHeight;
  m_bPreviewOffset = false;
}

int CVirtualLayer::WriteLayerInfo() {
  if (!m_pDatabase) return -1;
  // Returns -1 without a database, otherwise the database's result for the row built from the
  // current fields.
  return m_pDatabase->WriteLayerInfo(GetProperties().row);
}

void CVirtualLayer::Notify(int codeA, int codeB) {
  // Calls the callback with this layer's id and the stored context; with no callback nothing
  // happens.
  if (m_pEventFunc) m_pEventFunc(m_nLayerID, codeA, codeB, m_pContext);
}

// ---- filter chain -------------------------------------------------------------------------

void CVirtualLayer::ReserialiseChain() {
  // Each filter's record, in chain order, is serialised into m_strFilterChain.
  std::vector<_structAlgorithmItem> items(m_vectorFilters.size());
  for (size_t i = 0; i < m_vectorFilters.size(); ++i) m_vectorFilters[i]->GetAlgorithmItem(items[i]);
  m_strFilterChain = CDatabase::SerialStringVariable(items);
}

CImageFilter* CVirtualLayer::GetFirstFilter() const {
  return m_vectorFilters.empty() ? nullptr : m_vectorFilters.front().get();
}

int CVirtualLayer::AddFilter(std::string_view algorithmName) {
  auto filter = std::make_unique<CImageFilter>(algorithmName);
  if (!filter->IsValid()) return -1;
  // A new filter starts fully opaque.
  SetFilterOpacity(*filter, 1.0f);
  m_vectorFilters.push_back(std::move(filter));
  ReserialiseChain();
  return 0;
}

int CVirtualLayer::RemoveFilter(int index) {
  if (index < 0 || index >= GetFilterCount()) return -1;
  m_vectorFilters.erase(m_vectorFilters.begin() + index);
  ReserialiseChain();
  return 0;
}

std::string CVirtualLayer::GetFilterName(int index) const {
  if (index < 0 || index >= GetFilterCount()) return {};
  return m_vectorFilters[index]->GetName();
}

int CVirtualLayer::SetFilterParam(int filterIndex, int paramIndex, const UNI_VALUE& value,
                                  int commit) {
  if (filterIndex < 0 || filterIndex >= GetFilterCount()) return -1;
  m_vectorFilters[filterIndex]->SetParam(paramIndex, value);
  // An uncommitted change touches only the filter; m_strFilterChain keeps the old parameters until
  // a commit or another chain change.
  if (commit) ReserialiseChain();
  return 0;
}

UNI_VALUE CVirtualLayer::GetFilterParam(int filterIndex, int paramIndex) const {
  if (filterIndex < 0 || filterIndex >= GetFilterCount()) return UNI_VALUE{};
  return m_vectorFilters[filterIndex]->GetParam(paramIndex);
}

int CVirtualLayer::ApplyFilterChainString(std::string_view chain) {
  std::vector<_structAlgorithmItem> records;
  // A string that does not decode leaves the chain as it is.
  if (CDatabase::DecodeStringToAlgorithms(chain, records) != 0) return 0;
  const size_t n = records.size(), m = m_vectorFilters.size();
  auto recordOf = [&](size_t i) {
    _structAlgorithmItem item;
    m_vectorFilters[i]->GetAlgorithmItem(item);
    return item;
  };
  auto firstDifference = [&](size_t limit) {
    for (size_t i = 0; i < limit; ++i)
      if (!IsAlgorithmEqual(recordOf(i), records[i])) return i;
    return limit;
  };
  // Same length: the filters stay, and for each one only as many parameters are copied as both the
  // live filter and the record have.
  if (n == m) {
    for (size_t i = 0; i < n; ++i) {
      const size_t count = std::min(recordOf(i).vectorParam.size(), records[i].vectorParam.size());
      for (size_t j = 0; j < count; ++j)
        m_vectorFilters[i]->SetParam(static_cast<int>(j), records[i].vectorParam[j].value);
    }
  } else if (n > m) {
    // Longer log: one filter is made from the first record that differs from the live chain (or
    // the one just past its end) and inserted there; an invalid filter is not inserted. E.g. live
    // [A, C] and logged [A, B, C] insert B at index 1.
    const size_t i = firstDifference(m);
    auto filter = std::make_unique<CImageFilter>(records[i].nAlgorithm);
    if (filter->IsValid()) {
      for (size_t j = 0; j < records[i].vectorParam.size(); ++j)
        filter->SetParam(static_cast<int>(j), records[i].vectorParam[j].value);
      m_vectorFilters.insert(m_vectorFilters.begin() + static_cast<long>(i), std::move(filter));
    }
  } else {
    // Shorter log: the first live filter that differs from the logged record, or the one at the
    // logged length when the log is a prefix, is removed. E.g. live [A, B, C] and logged [A, C]
    // remove B.
    const size_t i = firstDifference(n);
    m_vectorFilters.erase(m_vectorFilters.begin() + static_cast<long>(i));
  }
  ReserialiseChain();
  return 0;
}

// ---- previews -----------------------------------------------------------------------------

int CVirtualLayer::SetPreviewOffset(int x, int y) {
  m_bPreviewOffset = true;
  // The preview offset is kept as floats and truncated back to int when read.
  m_fPreviewOffsetX = static_cast<float>(x);
  m_fPreviewOffsetY = static_cast<float>(y);
  return 0;
}

int CVirtualLayer::GetPreviewOffset(int* x, int* y) const {
  // Returns -1 and leaves x and y untouched when no preview offset is set.
  if (!m_bPreviewOffset) return -1;
  *x = static_cast<int>(m_fPreviewOffsetX);
  *y = static_cast<int>(m_fPreviewOffsetY);
  return 0;
}

int CVirtualLayer::SetPreviewTransform(const AFFINE_TRANSFORM& transform) {
  m_bPreviewTransform = true;
  m_previewTransform = transform;
  return 0;
}

int CVirtualLayer::GetPreviewTransform(AFFINE_TRANSFORM* transform) const {
  if (!m_bPreviewTransform) return -1;
  *transform = m_previewTransform;
  return 0;
}

int CVirtualLayer::ClearPreviewTransform() {
  m_bPreviewTransform = false;
  return 0;
}

int CVirtualLayer::SetSelectionLayer(CVirtualLayer* selection) {
  // The pointer is only stored; the defaulted destructor does not delete it.
  m_pSelectionLayer = selection;
  return 0;
}
