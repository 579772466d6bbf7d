// Changes stored whole: the database operation under the outermost bracket, and taking a change
// back when the file could not store it.
#include "Database.h"
#include "PaintCanvas.h"
#include "SKContextInfo.h"

int CPaintCanvas::BeginChange() {
  if (m_nChangeDepth > 0) {
    ++m_nChangeDepth;
    return 0;
  }
  // A file that is not open stores nothing and takes nothing back.
  m_bChangeInFile = m_pDatabase && m_pDatabase->IsOpen();
  if (m_bChangeInFile && m_pDatabase->BeginOperation() != 0) return DOC_ERR_NOT_STORED;
  m_nChangeDepth = 1;
  m_bChangeCancelled = false;
  ChangeStart& start = m_changeStart;
  start = ChangeStart{};
  start.strokeID = m_nStrokeID;
  start.curEventIndex = m_nCurEventIndex;
  start.maxEventIndex = m_nMaxEventIndex;
  start.editMode = m_nEditMode;
  start.record = m_bRecord;
  for (const auto& layer : m_vectorPaintLayer) {
    auto* raster = dynamic_cast<CPaintLayer*>(layer.get());
    start.layers.push_back({layer.get(), layer->GetProperties(), raster ? raster->GetLayerStrokeID() : -1});
  }
  const CMovingBackgroundTexture& background = *m_pMovingBackgroundTexture;
  start.background = background.GetImageName();
  start.backgroundFromResource = background.IsFromResource();
  start.backgroundTiled = background.IsTiled();
  start.ratio = background.GetRatio();
  start.committedRatio = background.GetCommittedRatio();
  return 0;
}

int CPaintCanvas::EndChange() {
  if (m_nChangeDepth == 0) return 0;
  if (--m_nChangeDepth > 0) return 0;
  bool stored = true;
  if (m_bChangeInFile) {
    if (m_bChangeCancelled)
      m_pDatabase->CancelOperation();
    else
      stored = m_pDatabase->EndOperation() == 0;
  }
  if (stored && !m_bChangeCancelled) {
    m_vectorChangeDeleted.clear();
    return 0;
  }
  TakeChangeBack();
  return DOC_ERR_NOT_STORED;
}

void CPaintCanvas::CancelChange() {
  if (m_nChangeDepth == 0) return;
  m_bChangeCancelled = true;
  EndChange();
}

std::string CPaintCanvas::GetStoreFailure() const {
  return m_pDatabase ? m_pDatabase->GetStoreFailure() : std::string();
}

// Nothing of the change is in the file: the canvas is put back as the file has it, with the layer
// objects it had (their filters, textures and live alpha), so nothing is read again but pictures.
void CPaintCanvas::TakeChangeBack() {
  const CSKCurrentCanvasScope current(this);
  const ChangeStart& start = m_changeStart;
  StopLayerLoaders();
  LayerList kept;
  {
    std::unique_lock lock(m_mutexLayers);
    LayerList now = std::move(m_vectorPaintLayer);
    m_vectorPaintLayer.clear();
    for (auto& deleted : m_vectorChangeDeleted) now.push_back(std::move(deleted));
    for (const ChangeStart::Layer& was : start.layers) {
      for (auto& layer : now) {
        if (layer.get() != was.layer) continue;
        layer->RestoreProperties(was.properties);
        kept.push_back(std::move(layer));
        break;
      }
    }
    m_vectorPaintLayer = std::move(kept);
    // What is left in `now` was added by the change; it goes below, outside the lock.
    kept = std::move(now);
  }
  kept.clear();
  m_vectorChangeDeleted.clear();
  for (std::size_t i = 0; i < start.layers.size() && i < m_vectorPaintLayer.size(); ++i) {
    CVirtualLayer& layer = *m_vectorPaintLayer[i];
    layer.SetRecord(start.record);
    if (auto* raster = dynamic_cast<CPaintLayer*>(&layer)) raster->ReloadAtStroke(start.layers[i].strokeID);
  }
  m_nStrokeID = start.strokeID;
  m_nCurEventIndex = start.curEventIndex;
  m_nMaxEventIndex = start.maxEventIndex;
  m_nEditMode = start.editMode;
  m_bRecord = start.record;
  m_lastPoint = LastPoint{};
  m_bStrokeChange = false;

  CMovingBackgroundTexture& background = *m_pMovingBackgroundTexture;
  if (background.GetImageName() != start.background || background.IsFromResource() != start.backgroundFromResource ||
      background.IsTiled() != start.backgroundTiled)
    background.SetBackground(start.background.empty() ? "null" : start.background, start.backgroundFromResource,
                             start.backgroundTiled);
  background.SetRatio(start.ratio);
  background.SetCommittedRatio(start.committedRatio);
  RefreshLayers(false);
}
