// The document flattened into RGBA memory: one tile at one canvas pixel an image pixel, or the
// whole document scaled down to fit. Each export renders one view at a time into the canvas-size
// active texture, then puts the view back and starts a refresh, since it overwrote the display.
#include <algorithm>
#include <vector>

#include "CanvasViewMapping.h"
#include "DisplayTexture.h"
#include "PaintCanvas.h"

namespace {

// Side of a cell in canvas pixels. Tile and cell positions are multiplied by it to get view
// coordinates and copy offsets.
constexpr int kCell = 64;

}  // namespace

// Renders each visible, non-selection layer in list order: it resets the layer, waits for it to
// render into scratch, then blends scratch onto the target. A null target means the active
// texture.
int CPaintCanvas::ComposeVisibleLayers(CDisplayTexture* target) {
  if (!target) target = m_pActiveTexture.get();
  const float w = float(m_nCanvasWidth), h = float(m_nCanvasHeight);
  for (const auto& layer : m_vectorPaintLayer) {
    if (!layer->IsVisible() || layer->GetLayerType() == kLayerTypeSelection) continue;
    layer->ResetState();
    layer->StartRefresh();
    layer->WaitRefreshDone(ClearScratchForLayer());
    target->DrawTexture(m_pScratchTexture.get(), 0, 0, w, h, 1.0f, 1.0f, nullptr);
    // Scratch's filter is reset to none after each layer, so the next layer starts without it.
    m_pScratchTexture->SetFilter(nullptr, 1.0f);
  }
  return 0;
}

// Leaves the display in the view-changed state with the active texture overwritten. Callers
// restore the view and refresh afterwards.
void CPaintCanvas::RenderViewForExport(int x, int y, int w, int h, std::vector<std::uint8_t>& work) {
  SetViewRect(x, y, w, h);
  m_pActiveTexture->Clear(0, 0, 0, 0);
  TakeBackgroundPicture(true);  // an export shows the picture asked for
  m_pMovingBackgroundTexture->DrawInto(m_pActiveTexture.get());
  ComposeVisibleLayers(m_pActiveTexture.get());
  // RGBA, 4 bytes per pixel, at canvas size, whatever view size was asked for.
  work.resize(std::size_t(m_nCanvasWidth) * std::size_t(m_nCanvasHeight) * 4);
  m_pActiveTexture->ReadPixels(work.data(), nullptr);
}

int CPaintCanvas::GetExportTileCount(int tileW, int tileH, int* across, int* down) {
  ExportTileCount(ToCanvasRect(GetBoundRect(-1)), tileW, tileH, across, down);
  return 0;
}

int CPaintCanvas::ExportTileToImageBuf(std::uint8_t* buffer, int i, int j, int* outW, int* outH,
                                       int tileW, int tileH) {
  // Returns -1 before touching the outputs. outW and outH must not be null.
  if (!buffer || tileW <= 0 || tileH <= 0) return -1;
  const LayerRect saved = m_rectView;
  const ExportTileLayout tile = ExportTileLayoutOf(ToCanvasRect(GetBoundRect(-1)), i, j, tileW, tileH);
  *outW = tile.outW;
  *outH = tile.outH;
  // The caller's buffer holds the tile size; the copies never pass it.
  const std::size_t capacity = std::size_t(tileW) * std::size_t(tileH);
  // One render covers a canvas-size view, so u and v advance by that many cells. For example, a
  // 1024-wide canvas gives 16. A canvas narrower than 64 still advances by 1.
  const int stepX = std::max(1, m_nCanvasWidth / kCell), stepY = std::max(1, m_nCanvasHeight / kCell);
  std::vector<std::uint8_t> work;
  for (int v = tile.top; v <= tile.bottom; v += stepY) {
    for (int u = tile.left; u <= tile.right; u += stepX) {
      RenderViewForExport(u * kCell, v * kCell, m_nCanvasWidth, m_nCanvasHeight, work);
      CopyRenderingIntoImage(work.data(), m_nCanvasWidth, m_nCanvasHeight, buffer, tile.outW,
                             tile.outH, capacity, (u - tile.left) * kCell, (v - tile.top) * kCell);
    }
  }
  // The saved view is put back, and a full refresh starts because every render replaced the
  // displayed textures.
  SetViewRect(saved.x, saved.y, saved.w, saved.h);
  RefreshLayers(false);
  return 0;
}

// On entry, *width and *height give the buffer's size; on return, they give the image's size.
// Returns -1 for null arguments or when no layout fits.
int CPaintCanvas::ExportAllToImageBuf(std::uint8_t* buffer, int* width, int* height) {
  if (!buffer || !width || !height) return -1;
  const CanvasRect bounds = ToCanvasRect(GetBoundRect(-1));
  ExportAllLayout layout{};
  if (ExportAllLayoutOf(bounds, m_nCanvasWidth, m_nCanvasHeight, *width, *height, &layout) != 0)
    return -1;
  if (layout.fullSize) {
    int outW = 0, outH = 0;
    // The full-size case is a single tile at (0,0), using the buffer's dimensions as the tile
    // size.
    ExportTileToImageBuf(buffer, 0, 0, &outW, &outH, *width, *height);
    *width = outW;
    *height = outH;
    return 0;
  }
  const LayerRect saved = m_rectView;
  const ExportCellRange cells = ExportCellsOf(bounds);
  const std::size_t capacity = std::size_t(*width) * std::size_t(*height);
  const int t = layout.cellsPerTexture;
  std::vector<std::uint8_t> work;
  for (int i = 0; i < layout.tileRows; ++i) {
    for (int j = 0; j < layout.tileCols; ++j) {
      // Each render covers t by t cells but is drawn into the canvas-size texture. Its copy lands
      // at whole canvas-size steps in the output.
      RenderViewForExport((j * t + cells.c0) * kCell, (i * t + cells.r0) * kCell, t * kCell,
                          t * kCell, work);
      CopyRenderingIntoImage(work.data(), m_nCanvasWidth, m_nCanvasHeight, buffer, layout.outW,
                             layout.outH, capacity, j * m_nCanvasWidth, i * m_nCanvasHeight);
    }
  }
  SetViewRect(saved.x, saved.y, saved.w, saved.h);
  RefreshLayers(false);
  *width = layout.outW;
  *height = layout.outH;
  return 0;
}
