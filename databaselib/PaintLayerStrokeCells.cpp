// Drawing the cells one stroke point changed. Each change of render target makes the software
// driver render what it has queued, which costs about as much as a whole small frame: a point
// binds the thumbnail once, and when the display shows the layer pixel for pixel, unfiltered
// and opaque, the cells are copied into it instead of drawn.

#include <algorithm>
#include <cstring>
#include <vector>

#include "CTexture2d.h"
#include "DisplayTexture.h"
#include "PaintLayer.h"

namespace {

// Above this side a float product of a cell position and the side may round, and the quad the
// drawing path places is no longer on whole pixels.
constexpr int kLargestCopiedSide = 4096;

}  // namespace

bool CPaintLayer::CopiesCellsInto(const CDisplayTexture& display, const LayerRect& view) const {
  return GetFirstFilter() == nullptr && m_nAlpha == 255 && view.w == display.GetWidth() &&
         view.h == display.GetHeight() && view.w <= kLargestCopiedSide &&
         view.h <= kLargestCopiedSide;
}

void CPaintLayer::DrawStrokeCells(CDisplayTexture* display, std::span<const CellToDraw> cells) {
  if (!display || cells.empty()) return;
  const LayerRect view = DrawingViewRect();
  if (view.w == 0 || view.h == 0) return;
  if (!CopiesCellsInto(*display, view)) {
    DrawCells(display, cells, 0);
    return;
  }
  const float sx = static_cast<float>(kThumbnailSize) / static_cast<float>(display->GetWidth());
  const float sy = static_cast<float>(kThumbnailSize) / static_cast<float>(display->GetHeight());
  const int rowBytes = kCellSide * 4;
  std::vector<CTexture2D*> textures;
  std::vector<TextureRect> inThumbnail;
  CellBytes flipped;
  for (std::size_t first = 0; first < cells.size(); first += kScratchRing) {
    const std::size_t count = std::min<std::size_t>(kScratchRing, cells.size() - first);
    textures.clear();
    inThumbnail.clear();
    for (std::size_t i = first; i < first + count; ++i) {
      const CellToDraw& cell = cells[i];
      for (int r = 0; r < kCellSide; ++r)
        std::memcpy(flipped.data() + r * rowBytes, cell.pixels + (kCellSide - 1 - r) * rowBytes,
                    rowBytes);
      CTexture2D* scratch = m_scratch[m_nNextScratch].get();
      m_nNextScratch = (m_nNextScratch + 1) % kScratchRing;
      scratch->SetPixels(flipped.data(), kCellSide, kCellSide);
      scratch->SetFilter(nullptr, 1.0f);
      const auto [x, y, w, h] = CellQuad(*display, view, cell.cx, cell.cy);
      textures.push_back(scratch);
      inThumbnail.push_back({x * sx, y * sy, w * sx, h * sy});
      if (m_bVisible) {
        // The cell's top row lies kCellSide · cy + offset − view.y rows below the display's top.
        const int top = kCellSide * cell.cy + m_nOffsetY - view.y;
        const int left = kCellSide * cell.cx + m_nOffsetX - view.x;
        display->WritePixels({left, display->GetHeight() - top - kCellSide, kCellSide, kCellSide},
                             flipped.data(), kCellSide);
      }
    }
    m_pThumbnail->DrawTextures2D(textures, inThumbnail, 1.0f, 1.0f, false);
  }
}
