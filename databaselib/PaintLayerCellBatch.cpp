// Drawing many cells at once: every target switch makes the software driver render what is
// queued, so a batch binds the thumbnail and the display once for a ring's worth of cells
// instead of twice a cell.

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "CellBufferCache.h"
#include "DisplayTexture.h"
#include "PaintLayer.h"

int CPaintLayer::DrawCells(CDisplayTexture* display, std::span<const CellToDraw> cells, int blend) {
  DrawCellRuns(display, cells, blend, GetFirstFilter(), static_cast<float>(m_nAlpha) / 255.0f);
  return 0;
}

void CPaintLayer::DrawCellRuns(CDisplayTexture* display, std::span<const CellToDraw> cells,
                               int blend, CImageFilter* filter, float opacity) {
  if (!display || cells.empty()) return;
  const LayerRect view = DrawingViewRect();
  if (view.w == 0 || view.h == 0) return;
  const float sx = static_cast<float>(kThumbnailSize) / static_cast<float>(display->GetWidth());
  const float sy = static_cast<float>(kThumbnailSize) / static_cast<float>(display->GetHeight());
  const int rowBytes = kCellSide * 4;

  std::vector<CTexture2D*> textures;
  std::vector<TextureRect> inThumbnail, inDisplay;
  CellBytes flipped;
  for (std::size_t first = 0; first < cells.size(); first += kScratchRing) {
    const std::size_t count = std::min<std::size_t>(kScratchRing, cells.size() - first);
    textures.clear();
    inThumbnail.clear();
    inDisplay.clear();
    // Each cell of the run in its own ring texture, none reused before the run is drawn.
    for (std::size_t i = first; i < first + count; ++i) {
      const CellToDraw& cell = cells[i];
      CTexture2D* scratch = m_scratch[m_nNextScratch].get();
      m_nNextScratch = (m_nNextScratch + 1) % kScratchRing;
      const std::uint8_t* pixels = cell.pixels;
      for (int r = 0; r < kCellSide; ++r)
        std::memcpy(flipped.data() + r * rowBytes, pixels + (kCellSide - 1 - r) * rowBytes, rowBytes);
      scratch->SetPixels(flipped.data(), kCellSide, kCellSide);
      scratch->SetFilter(filter, opacity);
      const auto [x, y, w, h] = CellQuad(*display, view, cell.cx, cell.cy);
      textures.push_back(scratch);
      inThumbnail.push_back({x * sx, y * sy, w * sx, h * sy});
      inDisplay.push_back({x, y, w, h});
    }
    m_pThumbnail->DrawTextures2D(textures, inThumbnail, 1.0f, 1.0f, blend != 0);
    if (m_bVisible) display->DrawTextures2D(textures, inDisplay, 1.0f, 1.0f, blend != 0);
    for (CTexture2D* texture : textures) texture->SetFilter(nullptr, 1.0f);
  }
}

bool CPaintLayer::RedrawChangedCells(CDisplayTexture* display, const CellVersionMap& before) {
  if (!display || GetState() != kLayerStateDone || !(GetViewRect() == GetRequestedViewRect()))
    return false;
  CellVersionMap after;
  m_pCache->GetCellStrokeMap(after);
  // The cells a reload would read: those of the view's loader span.
  const LayerRect view = GetViewRect();
  const CellSpan cols = LoaderCellSpan(view.x, m_nOffsetX, view.w);
  const CellSpan rows = LoaderCellSpan(view.y, m_nOffsetY, view.h);
  auto inSpan = [&](const STROKE_POSXY& pos) {
    return pos.posX >= cols.first && pos.posX <= cols.first + cols.count &&
           pos.posY >= rows.first && pos.posY <= rows.first + rows.count;
  };

  std::vector<STROKE_POSXY> cleared;
  std::vector<std::pair<STROKE_POSXY, std::unique_ptr<CellBytes>>> redrawn;
  std::size_t loadable = 0;
  {
    std::lock_guard pixels(m_mutexPixels);
    for (const auto& [pos, version] : after) {
      if (!inSpan(pos)) continue;
      ++loadable;
      const auto old = before.find(pos);
      if (old != before.end() && old->second == version) continue;
      auto cell = std::make_unique<CellBytes>();
      // Read as a reload reads it: a version that cannot be read leaves the cell empty.
      if (m_pCache->GetCellBufferCopy(pos.posX, pos.posY, version, cell->data()) != 0) {
        cleared.push_back(pos);
        continue;
      }
      redrawn.emplace_back(pos, std::move(cell));
    }
  }
  for (const auto& [pos, version] : before) {
    if (inSpan(pos) && !after.count(pos)) cleared.push_back(pos);
  }

  std::vector<CellToDraw> cells;
  for (const auto& [pos, cell] : redrawn) cells.push_back({pos.posX, pos.posY, cell->data()});
  DrawCellRuns(display, cells, 0, GetFirstFilter(), static_cast<float>(m_nAlpha) / 255.0f);
  // Emptied cells become transparent, as in a reload that draws nothing there.
  static const CellBytes kEmpty{};
  cells.clear();
  for (const auto& pos : cleared) cells.push_back({pos.posX, pos.posY, kEmpty.data()});
  DrawCellRuns(display, cells, 0, nullptr, 1.0f);

  // The events of a reload of as many cells: one per batch handed over, the end, the apply.
  for (std::size_t batch = 0; batch < (loadable + 1) / kLoaderBatch; ++batch) Notify(0, 2);
  Notify(0, 100);
  Notify(2, 2);
  return true;
}
