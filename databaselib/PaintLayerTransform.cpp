// The paint layer resampled through an affine transform into canvas-aligned cells.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CellBufferCache.h"
#include "Database.h"
#include "PaintLayer.h"

namespace {

// A corner of the cell lies, along x or along y, within the span of a stored cell.
bool overlapsOldCell(const skpoint corners[4], const CellVersionMap& old) {
  // A corner counts when its x lies in a stored cell's column span or its y lies in that cell's
  // row span. Either one alone is enough, and the first hit ends the scan over the old map.
  for (const auto& [pos, version] : old) {
    for (int k = 0; k < 4; ++k) {
      const float x = corners[k].x, y = corners[k].y;
      const float left = static_cast<float>(kCellSide * pos.posX);
      const float top = static_cast<float>(kCellSide * pos.posY);
      if ((std::trunc(x) >= left && x < left + kCellSide) ||
          (std::trunc(y) >= top && y < top + kCellSide))
        return true;
    }
  }
  return false;
}

}  // namespace

// Every coefficient must be finite and |ad − bc|, taken in double, must be at least 1e-8. For
// example, a = d = 1e-5 with b = c = 0 gives 1e-10 and is refused.
bool CPaintLayer::IsInvertible(const AFFINE_TRANSFORM& t) {
  for (float v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
    if (!std::isfinite(v)) return false;
  return std::fabs(double(t.a) * t.d - double(t.b) * t.c) >= 1e-8;
}

int CPaintLayer::ApplyTransform(CDisplayTexture* display, const AFFINE_TRANSFORM& transform,
                                int strokeID) {
  // A refused transform returns -1 before the lock is taken, so the layer is left unchanged.
  if (!IsInvertible(transform)) return -1;
  std::lock_guard pixels(m_mutexPixels);

  const LayerRect bound = GetBoundRect();
  const skpoint corners[4] = {
      AffineApplyToPoint({float(bound.x), float(bound.y)}, transform),
      AffineApplyToPoint({float(bound.x + bound.w), float(bound.y)}, transform),
      AffineApplyToPoint({float(bound.x + bound.w), float(bound.y + bound.h)}, transform),
      AffineApplyToPoint({float(bound.x), float(bound.y + bound.h)}, transform)};
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const skpoint& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  LayerRect target;
  // The target is the transformed bound box widened by half a pixel each way, then truncated: minX
  // 10.2 and maxX 20.6 give x 9 and w 12.
  target.x = static_cast<int>(minX - 0.5f);
  target.y = static_cast<int>(minY - 0.5f);
  target.w = static_cast<int>(maxX - static_cast<float>(target.x) + 0.5f);
  target.h = static_cast<int>(maxY - static_cast<float>(target.y) + 0.5f);

  // The offset is folded into the forward map before it is zeroed below, so inverse takes a canvas
  // pixel straight to stored layer coordinates.
  const AFFINE_TRANSFORM forward = AffineTranslate(transform, float(m_nOffsetX), float(m_nOffsetY));
  const AFFINE_TRANSFORM inverse = AffineInvert(forward);

  // old is the version map from before any write; every source lookup and the final clearing pass
  // read it.
  CellVersionMap old, written;
  m_pCache->GetCellStrokeMap(old);
  m_nOffsetX = m_nOffsetY = 0;

  const CellSpan cols = LoaderCellSpan(target.x, 0, target.w);
  const CellSpan rows = LoaderCellSpan(target.y, 0, target.h);
  CellBytes cell;
  for (int cy = rows.first; cy < rows.first + rows.count; ++cy) {
    for (int cx = cols.first; cx < cols.first + cols.count; ++cx) {
      const float x0 = float(kCellSide * cx), y0 = float(kCellSide * cy);
      const skpoint back[4] = {AffineApplyToPoint({x0, y0}, inverse),
                               AffineApplyToPoint({x0 + kCellSide, y0}, inverse),
                               AffineApplyToPoint({x0 + kCellSide, y0 + kCellSide}, inverse),
                               AffineApplyToPoint({x0, y0 + kCellSide}, inverse)};
      // Cells whose back-mapped corners miss every stored cell are neither drawn nor queued.
      if (!overlapsOldCell(back, old)) continue;
      cell.fill(0);
      for (int k = 0; k < kCellSide; ++k) {
        for (int l = 0; l < kCellSide; ++l) {
          const skpoint p = AffineApplyToPoint({x0 + float(l), y0 + float(k)}, inverse);
          // Points that are not finite or lie beyond 1e9 are skipped so the int conversion stays
          // in range; those pixels stay zero.
          if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e9f ||
              std::fabs(p.y) > 1e9f)
            continue;
          const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
          auto source = old.find(STROKE_POSXY{CellOfPixel(px), CellOfPixel(py)});
          if (source == old.end()) continue;
          std::uint32_t value = 0;
          // A nonzero return from GetPixel leaves the pixel at the zero fill.
          if (m_pCache->GetPixel(px, py, source->second, &value) == 0)
            std::memcpy(cell.data() + 4 * (l + kCellSide * k), &value, 4);
        }
      }
      if (display) DrawCell(display, cx, cy, cell.data(), 1);
      if (m_bRecord) {
        written[STROKE_POSXY{cx, cy}] = strokeID;
        QueueCell(cell.data(), cx, cy, strokeID);
      }
    }
  }
  ClearPreviewTransform();
  // Stored cells the transform did not rewrite are queued as zero cells, so the recorded layer
  // keeps no pre-transform pixels there.
  if (m_bRecord) {
    cell.fill(0);
    for (const auto& [pos, version] : old)
      if (!written.count(pos)) QueueCell(cell.data(), pos.posX, pos.posY, strokeID);
  }
  m_nLayerStrokeID = strokeID;
  m_pCache->ClearCache(true, strokeID);
  WriteLayerInfo();
  return 0;
}
