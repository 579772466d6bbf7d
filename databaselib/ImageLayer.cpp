/*
 * Keeps an image layer's whole-picture texture in step with its raster cells. Construction, Clear,
 * MoveToStroke and showing the layer rebuild the picture by copying the cells under the bounds
 * rectangle into it, and hiding frees it. UpdateInfoToTexture draws that one texture scaled from
 * layer to display coordinates, then applies the first filter and the layer alpha.
 */
#include "ImageLayer.h"

#include <algorithm>
#include <cstring>

#include "CTexture2d.h"
#include "CellBufferCache.h"
#include "DisplayTexture.h"

namespace {

// Stored bounds above this many pixels are damaged, not a photo.
constexpr long long kMaxImagePixels = 1LL << 28;

}  // namespace

CImageLayer::CImageLayer(const sk_layer_info& info, int viewX, int viewY, int viewW, int viewH,
                         CDatabase* database, LAYER_EVENT_FUNC eventFunc, void* context,
                         int strokeID)
    : CPaintLayer(info, viewX, viewY, viewW, viewH, database, eventFunc, context, strokeID) {
  if (m_nWidth != 0 && m_nHeight != 0) RefreshImageFromCellsData(m_image, false);
}

CImageLayer::~CImageLayer() = default;

LayerRect CImageLayer::GetBoundRect() {
  return {m_nLeft + m_nOffsetX, m_nTop + m_nOffsetY, m_nWidth, m_nHeight};
}

int CImageLayer::Clear(CDisplayTexture* display, int strokeID) {
  if (CPaintLayer::Clear(display, strokeID) != 0) return -1;
  return RebuildImage();
}

int CImageLayer::SetViewRect(int x, int y, int w, int h) {
  return CVirtualLayer::SetViewRect(x, y, w, h);
}

int CImageLayer::SetVisible(int flag) {
  CVirtualLayer::SetVisible(flag);
  // Only the flag's low byte decides: zero hides and frees the picture, anything else shows it and
  // rebuilds it from the cells if it was freed.
  if ((flag & 0xff) == 0)
    m_image.Release();
  else if (m_image.IsEmpty() && m_nWidth != 0)
    RefreshImageFromCellsData(m_image, false);
  return 0;
}

int CImageLayer::ResetState() { return CVirtualLayer::ResetState(); }

int CImageLayer::StartRefresh() { return CVirtualLayer::StartRefresh(); }

int CImageLayer::UpdateInfoToTexture(CDisplayTexture* display) {
  // A layer already done this refresh returns −1; otherwise it is marked done whether or not
  // anything was drawn, for instance while hidden or without a texture.
  if (GetState() == kLayerStateDone) return -1;
  if (display && m_bVisible && m_image.GetTexture()) {
    const LayerRect view = GetViewRect();
    if (view.w != 0 && view.h != 0) {
      const float dw = static_cast<float>(display->GetWidth());
      const float dh = static_cast<float>(display->GetHeight());
      // Layer coordinates scale by display size over view size. Example: display 1000 wide, view x
      // 0 and width 2000, left + offset 500 and width 400 give x = 250 and w = 200.
      const float x = dw * static_cast<float>(m_nLeft + m_nOffsetX - view.x) / static_cast<float>(view.w);
      const float y = dh * static_cast<float>(m_nTop + m_nOffsetY - view.y) / static_cast<float>(view.h);
      const float w = static_cast<float>(m_nWidth) * dw / static_cast<float>(view.w);
      const float h = static_cast<float>(m_nHeight) * dh / static_cast<float>(view.h);
      display->DrawTexture2D(m_image.GetTexture(), x, y, w, h, 1.0f, 1.0f, true);
      display->SetFilter(GetFirstFilter(), static_cast<float>(m_nAlpha) / 255.0f);
    }
  }
  SetState(kLayerStateDone);
  return kLayerLoadApplied;
}

int CImageLayer::ImportImageData(CDisplayTexture*, const std::uint8_t* data, int width, int height,
                                 int x, int y, int strokeID) {
  CPaintLayer::ImportImageData(nullptr, data, width, height, x, y, strokeID);
  // The picture takes the imported size and bytes directly instead of being rebuilt from the
  // cells.
  m_image.Init(width, height, data);
  return 0;
}

int CImageLayer::MoveToStroke(CDisplayTexture* display, int strokeID) {
  CPaintLayer::MoveToStroke(display, strokeID);
  return RebuildImage();
}

int CImageLayer::RebuildImage() {
  if (m_bVisible && m_nWidth != 0 && m_nHeight != 0) RefreshImageFromCellsData(m_image, true);
  return 0;
}

int CImageLayer::RefreshImageFromCellsData(CCRImage& image, bool force) {
  // Negative or damaged bounds leave no picture and still report success.
  if (m_nWidth < 0 || m_nHeight < 0 || static_cast<long long>(m_nWidth) * m_nHeight > kMaxImagePixels) {
    image.Release();
    return 0;
  }
  if (force || image.IsEmpty()) image.Init(m_nWidth, m_nHeight, nullptr);
  // An image that could not be made stays empty and nothing is copied.
  if (image.IsEmpty()) return 0;
  const int width = image.GetWidth(), height = image.GetHeight();
  CellVersionMap cells;
  m_pCache->GetCellStrokeMap(cells);
  const long long left = m_nLeft, top = m_nTop;
  const int firstCol = CellOfPixel(left), lastCol = LastCellBefore(left + m_nWidth);
  const int firstRow = CellOfPixel(top), lastRow = LastCellBefore(top + m_nHeight);
  std::uint8_t* dest = image.GetPixels();
  // The pixel mutex is held for the whole copy, cell fetches included.
  std::lock_guard pixels(m_mutexPixels);
  // Only cells whose column and row fall in the range covering the bounds are read; the rest of
  // the stroke map is skipped.
  for (const auto& [pos, version] : cells) {
    if (pos.posX < firstCol || pos.posX > lastCol || pos.posY < firstRow || pos.posY > lastRow)
      continue;
    // Read-only: a rebuild after an undo or redo must not mark cells as written in a stroke.
    const std::uint8_t* cell = CR_ProvideTile(m_pCache.get(), pos.posX, pos.posY, 1);
    for (int j = 0; j < kCellSide; ++j) {
      // Image row r is layer row top + nHeight − 1 − r; clipped to the image's own size.
      const long long r = top + m_nHeight - 1 - (static_cast<long long>(kCellSide) * pos.posY + j);
      if (r < 0 || r >= height) continue;
      for (int i = 0; i < kCellSide; ++i) {
        // Layer x equal to left lands in column 0, and each texel's four bytes are copied as they
        // are.
        const long long c = static_cast<long long>(kCellSide) * pos.posX + i - left;
        if (c < 0 || c >= width) continue;
        std::memcpy(dest + (std::size_t(r) * width + std::size_t(c)) * 4, cell + 4 * (i + kCellSide * j), 4);
      }
    }
  }
  image.Upload();
  return 0;
}
