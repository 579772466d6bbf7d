// The canvas object: opening and closing the document, lookups and the event log's counters.
#include "PaintCanvas.h"

#include <algorithm>

#include "Database.h"
#include "DisplayTexture.h"
#include "SKContextInfo.h"
#include "TextLayer.h"

CPaintCanvas::CPaintCanvas(const std::string& path, int viewX, int viewY, int viewW, int viewH,
                           DOC_CALLBACK callback, int canvasWidth, int canvasHeight)
    : m_nCanvasWidth(canvasWidth), m_nCanvasHeight(canvasHeight) {
  // Made current first: the display textures and the background created below need a current
  // canvas in the registry.
  CSKContextInfo::GetInstance()->SetCurrentCanvas(this);
  m_pDatabase = std::make_unique<CDatabase>(path, 8000);
  m_nEditMode = kEditRecord;
  m_nDisplayState = kDisplayDone;
  // The highest logged stroke; it is raised by one at the end, so new strokes get an unused id.
  m_nStrokeID = m_pDatabase->GetMaxStrokeID(-1);
  // Both indices start at the newest logged event.
  m_nCurEventIndex = m_nMaxEventIndex = m_pDatabase->GetMaxEventIndex();

  m_rectView = m_rectLoadedView = LayerRect{viewX, viewY, viewW, viewH};
  // Five canvas-size textures, each cleared to transparent.
  for (auto* texture : {&m_pActiveTexture, &m_pAboveTexture, &m_pBelowTexture, &m_pStrokeTexture,
                        &m_pScratchTexture}) {
    *texture = std::make_unique<CDisplayTexture>(canvasWidth, canvasHeight);
    (*texture)->Clear(0, 0, 0, 0);
  }
  // −1 takes the newest background and ratio of the whole log.
  m_pMovingBackgroundTexture = std::make_unique<CMovingBackgroundTexture>(
      m_pDatabase.get(), canvasWidth, canvasHeight, viewX, viewY, viewW, viewH, -1);

  std::vector<sk_layer_info> rows;
  m_pDatabase->ReadLayerInfo(-1, rows);
  m_bRecord = 1;
  m_pfnCallback = callback;
  // A document with no layer rows gets a single paint layer.
  if (rows.empty()) {
    Layer_Add(0, kLayerTypePaint, -1, -1, -1);
  } else {
    for (const sk_layer_info& row : rows) {
      // Rows whose type lies outside paint..selection are skipped.
      if (row.layerType < kLayerTypePaint || row.layerType > kLayerTypeSelection) continue;
      std::unique_ptr<CVirtualLayer> layer = MakeLayer(row, -1);
      layer->SetRecord(m_bRecord);
      InsertLayer(std::move(layer));
    }
  }
  m_nStrokeID += 1;
  m_nEditMode = kEditRecord;
}

CPaintCanvas::~CPaintCanvas() {
  // Made current again, so the textures released below go with this canvas.
  CSKContextInfo::GetInstance()->SetCurrentCanvas(this);
  // Layers first (each stops and joins its loader), then the file (its queues drain).
  LayerList layers;
  {
    // The list is swapped out under the lock, so other threads see it empty while the layers are
    // destroyed outside the lock.
    std::unique_lock lock(m_mutexLayers);
    layers.swap(m_vectorPaintLayer);
  }
  layers.clear();
  m_pMovingBackgroundTexture.reset();
  m_pDatabase.reset();
  m_pActiveTexture.reset();
  m_pAboveTexture.reset();
  m_pBelowTexture.reset();
  m_pStrokeTexture.reset();
  m_pScratchTexture.reset();
  CSKContextInfo::GetInstance()->RemoveCanvas(this);
}

// Called from layers with the canvas as the user pointer: it passes the codes to the document
// callback, then counts the event and wakes the waiters.
void CPaintCanvas::LayerNotify(int, int codeA, int codeB, void* canvas) {
  auto* self = static_cast<CPaintCanvas*>(canvas);
  if (self->m_pfnCallback) self->m_pfnCallback(codeA, codeB);
  {
    std::lock_guard lock(self->m_mutexLayerEvents);
    // The counter is raised under the mutex, so the wait predicate cannot miss it.
    ++self->m_nLayerEvents;
  }
  self->m_cvLayerEvents.notify_all();
}

std::uint64_t CPaintCanvas::LayerEventCount() {
  std::lock_guard lock(m_mutexLayerEvents);
  return m_nLayerEvents;
}

void CPaintCanvas::WaitLayerEventAfter(std::uint64_t seen, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutexLayerEvents);
  // Returns once the count differs from seen, or when the limit passes. The caller reads
  // LayerEventCount first, acts, then passes that value here.
  m_cvLayerEvents.wait_for(lock, limit, [&] { return m_nLayerEvents != seen; });
}

void CPaintCanvas::LogEvent(int eventClass, std::initializer_list<float> paras,
                            const std::string& fileName, const std::string& fileNameFrom) {
  // Nothing is logged while recording is off.
  if (!m_bRecord) return;
  m_pDatabase->AddEvent(
      MakeEvent(m_nCurEventIndex + 1, eventClass, m_nStrokeID, paras, fileName, fileNameFrom));
  m_nCurEventIndex += 1;
  // Stroke-to and plugin events move the current index but not the maximum.
  if (eventClass != kEventStrokeTo && eventClass != kEventPlugin)
    m_nMaxEventIndex = m_nCurEventIndex;
}

// ---- queries ------------------------------------------------------------------------------------

int CPaintCanvas::GetCanvasSize(int* width, int* height) const {
  if (width) *width = m_nCanvasWidth;
  if (height) *height = m_nCanvasHeight;
  return 0;
}

CVirtualLayer* CPaintCanvas::Layer_Find(int id) const {
  // Linear search that returns the first layer with the id.
  for (const auto& layer : m_vectorPaintLayer)
    if (layer->GetLayerID() == id) return layer.get();
  return nullptr;
}

int CPaintCanvas::PositionOf(const CVirtualLayer* layer) const {
  for (std::size_t i = 0; i < m_vectorPaintLayer.size(); ++i)
    if (m_vectorPaintLayer[i].get() == layer) return static_cast<int>(i);
  return -1;
}

int CPaintCanvas::Layer_GetCount() const {
  // The selection layer is not counted.
  return static_cast<int>(std::count_if(
      m_vectorPaintLayer.begin(), m_vectorPaintLayer.end(),
      [](const auto& layer) { return layer->GetLayerType() != kLayerTypeSelection; }));
}

int CPaintCanvas::Layer_GetActive() const {
  for (const auto& layer : m_vectorPaintLayer)
    if (layer->IsActive() && layer->GetLayerType() != kLayerTypeSelection)
      return layer->GetLayerID();
  return -1;
}

CVirtualLayer* CPaintCanvas::FindSelectionLayer() const {
  CVirtualLayer* layer = Layer_Find(kSelectionLayerID);
  return layer && layer->GetLayerType() == kLayerTypeSelection ? layer : nullptr;
}

CVirtualLayer* CPaintCanvas::GetActiveLayer() const {
  // An active selection layer comes before any other active layer.
  if (CVirtualLayer* selection = FindSelectionLayer(); selection && selection->IsActive())
    return selection;
  return GetFirstActiveLayer();
}

CVirtualLayer* CPaintCanvas::GetFirstActiveLayer() const {
  for (const auto& layer : m_vectorPaintLayer)
    if (layer->IsActive()) return layer.get();
  return nullptr;
}

int CPaintCanvas::Layer_GetOrder(int id) const {
  const int position = PositionOf(Layer_Find(id));
  // An unknown id gives 0, the same as the bottom layer.
  return position < 0 ? 0 : position;
}

int CPaintCanvas::Layer_GetIDByOrder(int position) const {
  if (position < 0 || position >= static_cast<int>(m_vectorPaintLayer.size())) return -1;
  return m_vectorPaintLayer[position]->GetLayerID();
}

int CPaintCanvas::Layer_GetType(int id) const {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->GetLayerType() : -1;
}

int CPaintCanvas::Layer_IsVisible(int id) const {
  CVirtualLayer* layer = Layer_Find(id);
  // An unknown id is reported as visible.
  return layer ? layer->IsVisible() : 1;
}

int CPaintCanvas::Layer_GetAlpha(int id) const {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->GetAlpha() : -1;
}

int CPaintCanvas::Layer_GetOffset(int id, int* x, int* y) const {
  CVirtualLayer* layer = Layer_Find(id);
  if (!layer) return -1;
  layer->GetOffset(x, y);
  return 0;
}

LayerRect CPaintCanvas::Layer_GetBounds(int id) const {
  CVirtualLayer* layer = Layer_Find(id);
  // An unknown id gives a default-constructed rectangle.
  return layer ? layer->GetBounds() : LayerRect{};
}

int CPaintCanvas::Layer_GetThumbnailSize(int id, int* width, int* height) const {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->GetThumbnailSize(width, height) : -1;
}

int CPaintCanvas::Layer_GetThumbnail(int id, std::uint8_t* rgba) const {
  CVirtualLayer* layer = Layer_Find(id);
  return layer ? layer->GetThumbnail(rgba) : -1;
}
