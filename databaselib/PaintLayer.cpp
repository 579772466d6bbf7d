/*
 * Holds a raster layer's pixels as square cells in a cell cache, which the painting engine's
 * canvas reads through its tile provider. Strokes run through the engine. Each dirty cell is
 * masked by a selection layer when one masks strokes, drawn to a display texture and thumbnail,
 * and queued to the database under the layer's current stroke id. Clear, import, fill and colour
 * writes change cache cells directly under the same pixel mutex. Stroke ids move the cache between
 * stored versions. Drawing maps each cell through the layer offset and the view rectangle onto the
 * display, reversing the cell's rows before upload.
 */
#include "PaintLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CTexture2d.h"
#include "CellBufferCache.h"
#include "Database.h"
#include "DisplayTexture.h"
#include "ImageFilter.h"

namespace {

// Cells hold 4 bytes per pixel in rows of kCellSide pixels, so pixel (x, y) starts 4 * (x +
// kCellSide * y) bytes in.
std::uint8_t* pixelOf(std::uint8_t* cell, int x, int y) { return cell + 4 * (x + kCellSide * y); }

void fillColour(std::uint8_t* px, std::uint32_t colour) {
  // The most significant byte is written first, so 0x11223344 becomes bytes 11, 22, 33, 44.
  px[0] = static_cast<std::uint8_t>(colour >> 24);
  px[1] = static_cast<std::uint8_t>(colour >> 16);
  px[2] = static_cast<std::uint8_t>(colour >> 8);
  px[3] = static_cast<std::uint8_t>(colour);
}

}  // namespace

CellSpan LoaderCellSpan(int start, int offset, int extent) {
  // The start is moved back by one cell less one pixel, so a partly covered first cell is
  // included. The count is padded by one cell and one more. Both are scaled by 0.015625 and
  // truncated toward zero by the int cast.
  const float first = static_cast<float>(start - offset - kCellSide + 1) * 0.015625f;
  const float count = static_cast<float>(extent + kCellSide + 1) * 0.015625f + 1.0f;
  return {static_cast<int>(first), static_cast<int>(count)};
}

CPaintLayer::CPaintLayer(const sk_layer_info& info, int viewX, int viewY, int viewW, int viewH,
                         CDatabase* database, LAYER_EVENT_FUNC eventFunc, void* context,
                         int strokeID)
    : CVirtualLayer(database, info, viewX, viewY, viewW, viewH, eventFunc, context) {
  m_hCanvas = CR_CreateCanvas();
  // A stroke id of -1 means the newest stored stroke of this layer, or -1 when there is no
  // database.
  if (strokeID == -1) strokeID = m_pDatabase ? m_pDatabase->GetMaxStrokeID(m_nLayerID) : -1;
  m_nLayerStrokeID = strokeID;
  m_pCache = std::make_unique<CCellBufferCache>(m_pDatabase, m_nLayerID, strokeID, 256, 0, 0);
  // The engine reads and writes cells through the cache, so every stroke lands in the cache's
  // current version.
  CR_SetTileProvider(m_hCanvas, m_pCache.get());
  for (auto& texture : m_scratch) texture = std::make_unique<CTexture2D>(kCellSide, kCellSide);
}

CPaintLayer::~CPaintLayer() {
  // The loader is stopped before the engine canvas it may touch is destroyed.
  StopLoader();
  CR_DestroyCanvas(m_hCanvas);
}

// ---- strokes ------------------------------------------------------------------------------

void CPaintLayer::StrokeTo(CDisplayTexture* display, CR_HBRUSH brush, unsigned colour, int x,
                           int y, float pressure, float interval, DirtyCellMap* dirty) {
  std::lock_guard pixels(m_mutexPixels);
  // The engine works in layer coordinates, so the layer offset is subtracted from the canvas
  // point.
  CR_StrokeTo(m_hCanvas, brush, colour, x - m_nOffsetX, y - m_nOffsetY, pressure, interval);
  const int count = CR_GetDirtyCount(m_hCanvas);
  // With no dirty cell and an interval below 5, the call returns before drawing and before the
  // dirty list is cleared.
  if (count == 0 && interval < 5.0f) return;
  const int strokeID = m_nLayerStrokeID.load();
  auto* selection = dynamic_cast<CPaintLayer*>(m_pSelectionLayer);
  const bool masked = selection && selection != this && selection->MasksStrokes();
  m_vectorStrokeCells.clear();
  for (int i = 0; i < count; ++i) {
    int tx = 0, ty = 0;
    unsigned char* buffer = CR_GetDirtyInfo(m_hCanvas, i, &tx, &ty);
    if (!buffer) {
      std::printf("Assertion StrokeTo: pBuf != NULL\n");
      continue;
    }
    // The dirty map is keyed by stroke id and cell with no pixels attached.
    if (dirty) dirty->emplace(STROKE_POS{strokeID, tx, ty}, nullptr);
    if (masked) MaskBySelection(tx, ty, buffer);
    // Cells are either drawn one at a time or gathered and drawn together by DrawStrokeCells,
    // which then receives an empty list when drawn one by one.
    if (s_bDrawStrokeCellsOneByOne) {
      DrawCell(display, tx, ty, buffer, 0);
    } else {
      m_vectorStrokeCells.push_back({tx, ty, buffer});
    }
    if (m_bRecord) QueueCell(buffer, tx, ty, strokeID);
  }
  DrawStrokeCells(display, m_vectorStrokeCells);
  CR_ClearDirty(m_hCanvas);
}

void CPaintLayer::ReadBlock(int layerX, int layerY, std::uint8_t* dest) {
  // This layer's loader may empty the cache meanwhile: the copy is made under its locks.
  std::lock_guard pixels(m_mutexPixels);
  // The block is kCellSide pixels square from (layerX, layerY), so it straddles at most two cells
  // each way. Rows and columns outside the cell being read are skipped.
  const int cx0 = CellOfPixel(layerX), cy0 = CellOfPixel(layerY);
  for (int cy = cy0; cy <= CellOfPixel(layerY + kCellSide - 1); ++cy) {
    for (int cx = cx0; cx <= CellOfPixel(layerX + kCellSide - 1); ++cx) {
      const std::uint8_t* cell = CR_ProvideTile(m_pCache.get(), cx, cy, 1);
      // The cache mutex is taken after the tile is provided and held while the cell is copied.
      std::lock_guard cache(m_pCache->GetMutex());
      for (int j = 0; j < kCellSide; ++j) {
        const int row = layerY + j - kCellSide * cy;
        if (row < 0 || row >= kCellSide) continue;
        for (int i = 0; i < kCellSide; ++i) {
          const int col = layerX + i - kCellSide * cx;
          if (col < 0 || col >= kCellSide) continue;
          std::memcpy(dest + 4 * (i + kCellSide * j), cell + 4 * (col + kCellSide * row), 4);
        }
      }
    }
  }
}

void CPaintLayer::MaskBySelection(int cx, int cy, std::uint8_t* cell) {
  auto* selection = static_cast<CPaintLayer*>(m_pSelectionLayer);
  int sx = 0, sy = 0;
  selection->GetOffset(&sx, &sy);
  CellBytes sel{};
  // The selection block is aligned to this cell in the selection's own coordinates: this layer's
  // offset is added and the selection's is subtracted.
  selection->ReadBlock(kCellSide * cx + m_nOffsetX - sx, kCellSide * cy + m_nOffsetY - sy,
                       sel.data());
  CellBytes before{};
  // The base is the stored version of the cell before the current stroke, or transparent when
  // there is none.
  if (!m_pDatabase ||
      m_pDatabase->GetCellInfo(before.data(), cx, cy, m_nLayerStrokeID.load() - 1, m_nLayerID) != 0)
    before.fill(0);
  for (int p = 0; p < kCellSide * kCellSide; ++p) {
    const int a = sel[4 * p + 3];
    // Weight of the new pixel against the base: 0 where the selection is transparent, 1 at
    // selection alpha 1, 57/255 at alpha 100, and 0 again from alpha 129 up.
    const float w = a == 0 ? 0.0f : static_cast<float>(std::max(0, 257 - 2 * a)) / 255.0f;
    for (int c = 0; c < 4; ++c) {
      const float v = static_cast<float>(before[4 * p + c]) * (1.0f - w) +
                      static_cast<float>(cell[4 * p + c]) * w;
      cell[4 * p + c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
    }
  }
}

int CPaintLayer::SetStrokeID(int strokeID) {
  // Moves the cache's write version and clears the engine's stroke dirty state, ready for a new
  // stroke.
  m_pCache->SetStrokeID(strokeID);
  CR_ClearStrokeDirty(m_hCanvas);
  m_nLayerStrokeID = strokeID;
  return 0;
}

int CPaintLayer::ResetStrokeDirty() {
  CR_ResetStrokeDirty(m_hCanvas);
  return 0;
}

int CPaintLayer::MoveToStroke(CDisplayTexture*, int strokeID) {
  m_nLayerStrokeID = strokeID;
  std::lock_guard pixels(m_mutexPixels);
  // The id is stored before the lock and the cache moves under it, so no stroke writes mid-move.
  m_pCache->MoveToStroke(strokeID);
  return 0;
}

void CPaintLayer::ReloadAtStroke(int strokeID) {
  m_nLayerStrokeID = strokeID;
  std::lock_guard pixels(m_mutexPixels);
  m_pCache->ReloadAt(strokeID);
}

int CPaintLayer::Copy(int sourceLayerID, int strokeID) {
  // A stroke id of -1 means the source layer's newest stored stroke. A negative result returns -1
  // with the cache unchanged.
  if (strokeID == -1) strokeID = m_pDatabase ? m_pDatabase->GetMaxStrokeID(sourceLayerID) : -1;
  if (strokeID < 0) return -1;
  std::lock_guard pixels(m_mutexPixels);
  m_pCache->MoveToStroke(strokeID);
  return 0;
}

// The cells of a write that is not a stroke enter the version map under its stroke id, whether
// or not a begin-stroke moved the cache there.
void CPaintLayer::SetLayerStrokeIDForWrite(int strokeID) {
  m_pCache->SetStrokeID(strokeID);
  m_nLayerStrokeID = strokeID;
}

void CPaintLayer::QueueCell(const std::uint8_t* pixels, int cx, int cy, int strokeID) {
  if (m_pDatabase) m_pDatabase->AddCellToQueue(pixels, cx, cy, strokeID, m_nLayerID);
}

// ---- cell writes --------------------------------------------------------------------------

int CPaintLayer::Clear(CDisplayTexture* display, int strokeID) { return ZeroCells(display, strokeID); }

int CPaintLayer::ZeroCells(CDisplayTexture* display, int strokeID) {
  CellVersionMap cells;
  m_pCache->GetCellStrokeMap(cells);
  // A layer with no cached cells returns -1 before its stroke id is touched.
  if (cells.empty()) return -1;
  std::lock_guard pixels(m_mutexPixels);
  SetLayerStrokeIDForWrite(strokeID);
  for (const auto& [pos, version] : cells) {
    std::uint8_t* buffer = CR_ProvideTile(m_pCache.get(), pos.posX, pos.posY, 0);
    std::memset(buffer, 0, kCellBytes);
    if (display) DrawCell(display, pos.posX, pos.posY, buffer, 0);
    if (m_bRecord) QueueCell(buffer, pos.posX, pos.posY, strokeID);
  }
  return 0;
}

int CPaintLayer::ImportImageData(CDisplayTexture* display, const std::uint8_t* data, int width,
                                 int height, int x, int y, int strokeID) {
  if (!data || width <= 0 || height <= 0) return 0;
  std::lock_guard pixels(m_mutexPixels);
  SetLayerStrokeIDForWrite(strokeID);
  CellVersionMap existing;
  m_pCache->GetCellStrokeMap(existing);
  const std::size_t stride = std::size_t(width) * 4;
  // The ends are summed as long long, so y + height cannot overflow int.
  for (int cy = CellOfPixel(y); cy <= LastCellBefore(static_cast<long long>(y) + height); ++cy) {
    for (int cx = CellOfPixel(x); cx <= LastCellBefore(static_cast<long long>(x) + width); ++cx) {
      std::uint8_t* cell = CR_ProvideTile(m_pCache.get(), cx, cy, 0);
      // Cells not cached before the import take the image's pixels as they are, transparent ones
      // included.
      const bool isNew = !existing.count(STROKE_POSXY{cx, cy});
      for (int j = 0; j < kCellSide; ++j) {
        // Layer rows run opposite to the image's rows. Example: with y = 0 and height 10, layer
        // row 0 reads image row 9 and layer row 9 reads image row 0.
        const long long row = static_cast<long long>(y) + height - 1 - (kCellSide * cy + j);
        if (row < 0 || row >= height) continue;
        for (int i = 0; i < kCellSide; ++i) {
          const long long col = static_cast<long long>(kCellSide) * cx + i - x;
          if (col < 0 || col >= width) continue;
          const std::uint8_t* s = data + std::size_t(row) * stride + std::size_t(col) * 4;
          std::uint8_t* d = pixelOf(cell, i, j);
          if (isNew) {
            std::memcpy(d, s, 4);
          } else if (s[3] != 0) {
            const int u = 255 - d[3];
            for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::min(255, s[c] + ((d[c] * u) >> 8)));
            d[3] = static_cast<std::uint8_t>(255 - (((255 - s[3]) * u) >> 8));
          }
        }
      }
      if (display) DrawCell(display, cx, cy, cell, 1);
      if (m_bRecord) QueueCell(cell, cx, cy, strokeID);
    }
  }
  return 0;
}

int CPaintLayer::CopyToContinuousMemory(int x, int y, int width, int height, std::uint8_t* dest) {
  if (!dest || width <= 0 || height <= 0) return 0;
  CellVersionMap cells;
  m_pCache->GetCellStrokeMap(cells);
  const std::size_t stride = std::size_t(width) * 4;
  const int firstRow = CellOfPixel(y), lastRow = LastCellBefore(static_cast<long long>(y) + height);
  const int firstCol = CellOfPixel(x), lastCol = LastCellBefore(static_cast<long long>(x) + width);
  // Only cached cells are copied. Pixels of dest that no cached cell covers keep what the caller
  // put there.
  for (const auto& [pos, version] : cells) {
    if (pos.posY < firstRow || pos.posY > lastRow || pos.posX < firstCol || pos.posX > lastCol)
      continue;
    // Held for the whole copy of the cell: no stroke writes into it, nothing frees it.
    std::lock_guard pixels(m_mutexPixels);
    const std::uint8_t* cell = CR_ProvideTile(m_pCache.get(), pos.posX, pos.posY, 1);
    std::lock_guard cache(m_pCache->GetMutex());
    for (int j = 0; j < kCellSide; ++j) {
      // Rows are flipped as in ImportImageData, so dest row 0 receives layer row y + height - 1.
      const long long row = static_cast<long long>(y) + height - 1 - (kCellSide * pos.posY + j);
      if (row < 0 || row >= height) continue;
      const long long col0 = static_cast<long long>(kCellSide) * pos.posX - x;
      // Clips the cell's columns to dest. Example: a cell starting 5 pixels left of x (col0 = -5)
      // copies from column 5 on.
      const int i0 = static_cast<int>(std::max(0LL, -col0));
      const int i1 = static_cast<int>(std::min<long long>(kCellSide, width - col0));
      if (i1 <= i0) continue;
      std::memcpy(dest + std::size_t(row) * stride + std::size_t(col0 + i0) * 4,
                  cell + 4 * (i0 + kCellSide * j), std::size_t(i1 - i0) * 4);
    }
  }
  return 0;
}

int CPaintLayer::SetCellsColor(CDisplayTexture* display, int firstX, int firstY,
                               std::uint32_t colour, int countX, int countY) {
  std::lock_guard pixels(m_mutexPixels);
  // Whole cells take the colour. The writes are drawn but not queued.
  for (int cy = firstY; cy < firstY + countY; ++cy) {
    for (int cx = firstX; cx < firstX + countX; ++cx) {
      std::uint8_t* cell = CR_ProvideTile(m_pCache.get(), cx, cy, 0);
      for (int p = 0; p < kCellSide * kCellSide; ++p) fillColour(cell + 4 * p, colour);
      if (display) DrawCell(display, cx, cy, cell, 0);
    }
  }
  return 0;
}

int CPaintLayer::FillRect(CDisplayTexture* display, int x, int y, int width, int height,
                          std::uint32_t colour) {
  if (width <= 0 || height <= 0) return 0;
  std::lock_guard pixels(m_mutexPixels);
  // Writes under the layer's current stroke id and fills only the part of each cell inside the
  // rectangle.
  const int strokeID = m_nLayerStrokeID.load();
  SetLayerStrokeIDForWrite(strokeID);
  for (int cy = CellOfPixel(y); cy <= LastCellBefore(static_cast<long long>(y) + height); ++cy) {
    for (int cx = CellOfPixel(x); cx <= LastCellBefore(static_cast<long long>(x) + width); ++cx) {
      std::uint8_t* cell = CR_ProvideTile(m_pCache.get(), cx, cy, 0);
      for (int j = 0; j < kCellSide; ++j) {
        const long long ly = static_cast<long long>(kCellSide) * cy + j;
        if (ly < y || ly >= static_cast<long long>(y) + height) continue;
        for (int i = 0; i < kCellSide; ++i) {
          const long long lx = static_cast<long long>(kCellSide) * cx + i;
          if (lx >= x && lx < static_cast<long long>(x) + width) fillColour(pixelOf(cell, i, j), colour);
        }
      }
      if (display) DrawCell(display, cx, cy, cell, 0);
      if (m_bRecord) QueueCell(cell, cx, cy, strokeID);
    }
  }
  return 0;
}

int CPaintLayer::ReplaceCell(CDisplayTexture* display, int cx, int cy, const std::uint8_t* pixels,
                             int blend) {
  std::lock_guard lock(m_mutexPixels);
  std::uint8_t* cell = CR_ProvideTile(m_pCache.get(), cx, cy, 0);
  // Replaces the whole cell with no blending and no queueing. The blend flag only affects how the
  // cell is drawn.
  std::memcpy(cell, pixels, kCellBytes);
  DrawCell(display, cx, cy, cell, blend);
  return 0;
}

std::uint8_t* CPaintLayer::GetCellBuffer(int cx, int cy, int readOnly) {
  return CR_ProvideTile(m_pCache.get(), cx, cy, readOnly);
}

int CPaintLayer::RedrawCell(CDisplayTexture* display, int cx, int cy, int blend) {
  return DrawCell(display, cx, cy, CR_ProvideTile(m_pCache.get(), cx, cy, 1), blend);
}

int CPaintLayer::SaveCell(int cx, int cy) {
  if (m_bRecord) {
    std::lock_guard lock(m_mutexPixels);
    // Queued only while recording, under the layer's current stroke id.
    QueueCell(CR_ProvideTile(m_pCache.get(), cx, cy, 1), cx, cy, m_nLayerStrokeID.load());
  }
  return 0;
}

// ---- drawing ------------------------------------------------------------------------------

LayerRect CPaintLayer::DrawingViewRect() {
  // While a load is pending, cells draw where the requested view puts them. Once the layer is
  // done, they draw where the loaded view puts them.
  return GetState() == kLayerStateDone ? GetViewRect() : GetRequestedViewRect();
}

int CPaintLayer::DrawCell(CDisplayTexture* display, int cx, int cy, const std::uint8_t* pixels,
                          int blend) {
  if (!display || !pixels) return 0;
  const LayerRect view = DrawingViewRect();
  // An empty view or a null display or cell draws nothing and still returns 0.
  if (view.w == 0 || view.h == 0) return 0;
  CellBytes flipped;
  const int rowBytes = kCellSide * 4;
  for (int r = 0; r < kCellSide; ++r)
    std::memcpy(flipped.data() + r * rowBytes, pixels + (kCellSide - 1 - r) * rowBytes, rowBytes);
  // A ring of textures: re-uploading one that a queued draw still reads makes the driver wait.
  CTexture2D* scratch = m_scratch[m_nNextScratch].get();
  m_nNextScratch = (m_nNextScratch + 1) % kScratchRing;
  scratch->SetPixels(flipped.data(), kCellSide, kCellSide);
  // The layer's first filter and its alpha scaled to 0–1 apply to this draw only. They are reset
  // after it.
  scratch->SetFilter(GetFirstFilter(), static_cast<float>(m_nAlpha) / 255.0f);

  const auto [x, y, w, h] = CellQuad(*display, view, cx, cy);
  const float sx = static_cast<float>(kThumbnailSize) / static_cast<float>(display->GetWidth());
  const float sy = static_cast<float>(kThumbnailSize) / static_cast<float>(display->GetHeight());
  // The thumbnail is drawn even for a hidden layer, scaled from the display to kThumbnailSize.
  m_pThumbnail->DrawTexture2D(scratch, x * sx, y * sy, w * sx, h * sy, 1.0f, 1.0f, blend != 0);
  if (m_bVisible) display->DrawTexture2D(scratch, x, y, w, h, 1.0f, 1.0f, blend != 0);
  scratch->SetFilter(nullptr, 1.0f);
  return 0;
}

TextureRect CPaintLayer::CellQuad(const CDisplayTexture& display, const LayerRect& view, int cx,
                                  int cy) const {
  const float dw = static_cast<float>(display.GetWidth());
  const float dh = static_cast<float>(display.GetHeight());
  // Example: with display width 100, view.w 200 and view.x 100, a cell whose layer x plus offset
  // is 300 starts at (300 - 100) * 100 / 200 = 100.
  return {static_cast<float>(kCellSide * cx + m_nOffsetX - view.x) * dw / static_cast<float>(view.w),
          static_cast<float>(kCellSide * cy + m_nOffsetY - view.y) * dh / static_cast<float>(view.h),
          static_cast<float>(kCellSide) * dw / static_cast<float>(view.w),
          static_cast<float>(kCellSide) * dh / static_cast<float>(view.h)};
}

scene::PixelRect CPaintLayer::CellsFootprint(const CDisplayTexture& display,
                                             const DirtyCellMap& cells) {
  const LayerRect view = DrawingViewRect();
  // Empty when there are no cells, the layer is hidden, or the view is empty. This matches
  // DrawCell drawing nothing to the display in those cases.
  if (cells.empty() || !m_bVisible || view.w == 0 || view.h == 0) return {};
  int cx0 = INT_MAX, cy0 = INT_MAX, cx1 = INT_MIN, cy1 = INT_MIN;
  for (const auto& [pos, unused] : cells) {
    cx0 = std::min(cx0, pos.posX);
    cx1 = std::max(cx1, pos.posX);
    cy0 = std::min(cy0, pos.posY);
    cy1 = std::max(cy1, pos.posY);
  }
  const TextureRect a = CellQuad(display, view, cx0, cy0);
  const TextureRect b = CellQuad(display, view, cx1, cy1);
  const float dw = static_cast<float>(display.GetWidth());
  const float dh = static_cast<float>(display.GetHeight());
  const auto edge = [](float v, float limit) { return static_cast<int>(std::clamp(v, 0.0f, limit)); };
  // The union of the lowest and highest cells' quads is widened by a pixel on each side and
  // clamped to the texture.
  const int left = edge(std::floor(std::min({a.x, a.x + a.w, b.x, b.x + b.w})) - 1.0f, dw);
  const int right = edge(std::ceil(std::max({a.x, a.x + a.w, b.x, b.x + b.w})) + 1.0f, dw);
  // Rows of the texture count up from its bottom.
  const int bottom = edge(dh - std::ceil(std::max({a.y, a.y + a.h, b.y, b.y + b.h})) - 1.0f, dh);
  const int top = edge(dh - std::floor(std::min({a.y, a.y + a.h, b.y, b.y + b.h})) + 1.0f, dh);
  if (right <= left || top <= bottom) return {};
  return {left, bottom, right - left, top - bottom};
}

// ---- layer ----------------------------------------------------------------------------------

LayerRect CPaintLayer::GetBoundRect() {
  // Stored bounds, when both sides are non-zero, are shifted by the offset.
  if (m_nWidth != 0 && m_nHeight != 0)
    return {m_nLeft + m_nOffsetX, m_nTop + m_nOffsetY, m_nWidth, m_nHeight};
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  if (!m_pDatabase || m_pDatabase->GetCellBounds(minX, minY, maxX, maxY, m_nLayerID, -1) != 0)
    return {m_nOffsetX, m_nOffsetY, kCellSide, kCellSide};
  // Otherwise the stored cell range spans from the first to the last cell inclusive. Example: minX
  // 2 and maxX 4 give a width of three cells, starting at 2 * kCellSide plus the offset. With no
  // bounds, a single cell at the offset is returned.
  return {kCellSide * minX + m_nOffsetX, kCellSide * minY + m_nOffsetY,
          kCellSide * (maxX - minX) + kCellSide, kCellSide * (maxY - minY) + kCellSide};
}

int CPaintLayer::SetViewRect(int x, int y, int w, int h) {
  {
    // Only the requested rectangle: the loaded one changes when a load ends.
    LayerRect loaded = GetViewRect();
    // The loaded rectangle is saved and put back after the base call, so only the requested
    // rectangle changes.
    CVirtualLayer::SetViewRect(x, y, w, h);
    SetLoadedViewRect(loaded);
  }
  // The cache centres on the cell holding the middle of the requested rectangle, found by integer
  // division.
  m_pCache->SetCenterCell((x + w / 2) / kCellSide, (y + h / 2) / kCellSide);
  return 0;
}

int CPaintLayer::SetActive(int flag) {
  // The cache is emptied only when an active layer is deactivated, which happens when the flag's
  // low byte is 0.
  if (IsActive() && (flag & 0xff) == 0) {
    std::lock_guard pixels(m_mutexPixels);
    m_pCache->ClearCache(false, 0);
  }
  return CVirtualLayer::SetActive(flag);
}
