// Drawing many cells at once: every target switch makes the software driver render what is
// queued, so a batch binds the thumbnail and the display once for a ring's worth of cells
// instead of twice a cell.

#include <algorithm>
#include <cstring>
#include <vector>

#include "DisplayTexture.h"
#include "PaintLayer.h"

int CPaintLayer::DrawCells(CDisplayTexture* display, std::span<const CellToDraw> cells, int blend) {
  if (!display || cells.empty()) return 0;
  const LayerRect view = DrawingViewRect();
  if (view.w == 0 || view.h == 0) return 0;
  CImageFilter* filter = GetFirstFilter();
  const float opacity = static_cast<float>(m_nAlpha) / 255.0f;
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
  return 0;
}
