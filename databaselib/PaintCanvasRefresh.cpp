// The refresh step that brings the display textures up to date layer by layer, bottom first.
#include <cstdio>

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

void CPaintCanvas::RefreshDisplay() {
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
    CDisplayTexture* target = i < activePosition    ? m_pBelowTexture.get()
                              : i == activePosition ? m_pActiveTexture.get()
                                                    : m_pAboveTexture.get();
    target->DrawTexture(m_pScratchTexture.get(), 0, 0, w, h, 1.0f, 1.0f, nullptr);
    m_pScratchTexture->SetFilter(nullptr, 1.0f);
    if (rc != kLayerLoadApplied) return;

    if (i == activePosition) m_nDisplayState = kDisplayActiveDone;
    if (i != 0 && i != g_nLastRefreshedLayer + 1) std::printf("its not continuous refresh error!");
    std::printf("refreshed %d layer\n", i);
    g_nLastRefreshedLayer = i;
    for (int k = i + 1; k < count; ++k) {
      if (m_vectorPaintLayer[k]->GetState() == kLayerStateReset) {
        std::printf("%d layers  to startRefresh\n", k);
        m_vectorPaintLayer[k]->StartRefresh();
        break;
      }
    }
    std::fflush(stdout);
    break;
  }
  for (const auto& layer : m_vectorPaintLayer)
    if (layer->GetState() != kLayerStateDone) return;

  m_rectLoadedView = m_rectView;
  std::printf("display prepare :refreshed\n");
  std::fflush(stdout);
  m_nDisplayState = kDisplayDone;
  if (m_pfnCallback) m_pfnCallback(1, 0);

  m_pStrokeTexture->Clear(0, 0, 0, 0);
  m_pScratchTexture->Clear(0, 0, 0, 0);
  for (CDisplayTexture* part : {m_pBelowTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get()}) {
    m_pStrokeTexture->DrawTexture(part, 0, 0, w, h, 1.0f, 1.0f, nullptr);
    m_pScratchTexture->Clear(0, 0, 0, 0);
  }
}
