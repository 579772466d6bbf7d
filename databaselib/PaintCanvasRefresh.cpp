// The refresh step that brings the display textures up to date layer by layer, bottom first.
#include <chrono>
#include <cstdio>
#include <thread>

#include "DisplayTexture.h"
#include "PaintCanvas.h"

namespace {

// The layer last reported done; only the diagnostic line reads it.
int g_nLastRefreshedLayer = -1;

}  // namespace

int CPaintCanvas::StopLayerLoaders() {
  for (const auto& layer : m_vectorPaintLayer) layer->StopLoader();
  return 0;
}

void CPaintCanvas::StartLayerRefresh(CVirtualLayer& layer) {
  if (m_bLoadsOnCaller) {
    layer.StartRefreshOnCaller();
  } else {
    layer.StartRefresh();
  }
}

void CPaintCanvas::RefreshDisplay() {
  TakeBackgroundPicture(false);
  if (m_nDisplayState == kDisplayDone || m_nDisplayState == kDisplayViewChanged) return;
  CVirtualLayer* active = GetActiveLayer();
  if (!active || m_vectorPaintLayer.empty()) {
    // Nothing to compose: a refresh with no active layer is finished at once.
    m_nDisplayState = kDisplayDone;
    return;
  }
  const int activePosition = Layer_GetOrder(active->GetLayerID());
  const float w = float(m_nCanvasWidth), h = float(m_nCanvasHeight);
  const int count = static_cast<int>(m_vectorPaintLayer.size());
  for (int i = 0; i < count; ++i) {
    CVirtualLayer* layer = m_vectorPaintLayer[i].get();
    if (layer->GetState() == kLayerStateDone) {
      // A done layer has nothing new: its clear and empty draw would change no pixel.
      continue;
    }
    const int rc = layer->UpdateInfoToTexture(ClearScratchForLayer());
    if (rc == -1) continue;
    // Composing a scratch nothing was drawn into changes no pixel.
    const bool drew = layer->LastUpdateDrew() || !s_bSkipEmptyComposites;
    CDisplayTexture* target = i < activePosition    ? m_pBelowTexture.get()
                              : i == activePosition ? m_pActiveTexture.get()
                                                    : m_pAboveTexture.get();
    if (i < activePosition && drew) m_bBelowInked = true;
    if (i > activePosition && drew) m_bAboveInked = true;
    if (drew) target->DrawTexture(m_pScratchTexture.get(), 0, 0, w, h, 1.0f, 1.0f, nullptr);
    m_pScratchTexture->SetFilter(nullptr, 1.0f);
    if (rc != kLayerLoadApplied) return;

    if (i == activePosition) m_nDisplayState = kDisplayActiveDone;
    ReportRefreshed(i);
    for (int k = i + 1; k < count; ++k) {
      if (m_vectorPaintLayer[k]->GetState() == kLayerStateReset) {
        std::printf("%d layers  to startRefresh\n", k);
        StartLayerRefresh(*m_vectorPaintLayer[k]);
        break;
      }
    }
    std::fflush(stdout);
    break;
  }
  for (const auto& layer : m_vectorPaintLayer)
    if (layer->GetState() != kLayerStateDone) return;
  FinishRefresh();
}

void CPaintCanvas::FinishRefresh() {
  const float w = float(m_nCanvasWidth), h = float(m_nCanvasHeight);
  m_rectLoadedView = m_rectView;
  std::printf("display prepare :refreshed\n");
  std::fflush(stdout);
  m_nDisplayState = kDisplayDone;
  if (m_pfnCallback) m_pfnCallback(1, 0);

  m_pStrokeTexture->Clear(0, 0, 0, 0);
  // Only the scratch's inked part can hold anything; nothing draws into it below.
  if (m_rectScratchInk.width > 0 && m_rectScratchInk.height > 0)
    m_pScratchTexture->Clear(0, 0, 0, 0, &m_rectScratchInk);
  m_rectScratchInk = {};
  if (m_bBelowInked) m_pStrokeTexture->DrawTexture(m_pBelowTexture.get(), 0, 0, w, h, 1.0f, 1.0f, nullptr);
  m_pStrokeTexture->DrawTexture(m_pActiveTexture.get(), 0, 0, w, h, 1.0f, 1.0f, nullptr);
  if (m_bAboveInked) m_pStrokeTexture->DrawTexture(m_pAboveTexture.get(), 0, 0, w, h, 1.0f, 1.0f, nullptr);
}

void CPaintCanvas::ReportRefreshed(int position) {
  if (position != 0 && position != g_nLastRefreshedLayer + 1)
    std::printf("its not continuous refresh error!");
  std::printf("refreshed %d layer\n", position);
  g_nLastRefreshedLayer = position;
}

bool CPaintCanvas::RefreshChangedCells(CPaintLayer* layer, const CellVersionMap& before) {
  if (!layer || layer != GetActiveLayer()) return false;
  // A refresh in flight ends first, as for a reload of the active layer.
  for (;;) {
    const std::uint64_t seen = LayerEventCount();
    RefreshDisplay();
    if (m_nDisplayState == kDisplayDone || m_nDisplayState == kDisplayViewChanged) break;
    WaitLayerEventAfter(seen, std::chrono::milliseconds(5));
  }
  if (m_nDisplayState != kDisplayDone || !(m_rectLoadedView == m_rectView)) return false;
  // The active texture holds this layer alone, its cells drawn replacing what was there: the
  // changed cells drawn again give what a reload would.
  if (!layer->RedrawChangedCells(m_pActiveTexture.get(), before)) return false;
  ReportRefreshed(Layer_GetOrder(layer->GetLayerID()));
  std::fflush(stdout);
  FinishRefresh();
  return true;
}