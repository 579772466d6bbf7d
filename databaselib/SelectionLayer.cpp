/*
 * Selection layer built on the paint layer's loader. Each poll moves the cell items the loader has
 * queued into a local list under the layer lock and waits until the list ends with the end marker.
 * Only then does it decide whether any cell holds a non-zero byte. With content, the loaded cells
 * are drawn with their empty pixels shaded, and every other cell of the view is filled with shade.
 * Without content nothing is drawn, but the load is still marked done and the listeners are
 * notified.
 */
#include "SelectionLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "CellBufferCache.h"
#include "DisplayTexture.h"

namespace {

// What an empty pixel of a selection with content shows.
constexpr std::uint8_t kShade[4] = {0, 0, 0, 129};

bool hasNonZeroByte(const CellBytes& data) {
  return std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b != 0; });
}

}  // namespace

CSelectionLayer::~CSelectionLayer() { StopLoader(); }

// When zeroing the cells fails, nothing is cleared and the state is kept.
int CSelectionLayer::Clear(CDisplayTexture* display, int strokeID) {
  if (ZeroCells(nullptr, strokeID) != 0) return -1;
  if (display) display->Clear(0, 0, 0, 0);
  ResetState();
  StartRefresh();
  return 0;
}

int CSelectionLayer::StopLoader() {
  // The base loader stops first, so no more items arrive while the partial list is dropped.
  CPaintLayer::StopLoader();
  m_vectorArrived.clear();
  return 0;
}

int CSelectionLayer::DrawSelectionCell(CDisplayTexture* display, int cx, int cy, int blend,
                                       const std::uint8_t* pixels) {
  // Shading works on a copy; neither the cache nor the caller's pixels change.
  CellBytes shaded;
  if (pixels) {
    std::memcpy(shaded.data(), pixels, kCellBytes);
  } else {
    // The loader may empty the cache meanwhile: the cell is copied under the layer's locks.
    std::lock_guard lock(m_mutexPixels);
    const std::uint8_t* cell = CR_ProvideTile(m_pCache.get(), cx, cy, 1);
    std::lock_guard cache(m_pCache->GetMutex());
    std::memcpy(shaded.data(), cell, kCellBytes);
  }
  for (int p = 0; p < kCellBytes; p += 4) {
    std::uint8_t* px = shaded.data() + p;
    // Only a pixel with all four bytes zero is shaded; (0, 0, 0, 1) is kept as it is.
    if ((px[0] | px[1] | px[2] | px[3]) == 0) std::memcpy(px, kShade, 4);
  }
  if (display) DrawCell(display, cx, cy, shaded.data(), blend);
  return 0;
}

int CSelectionLayer::UpdateInfoToTexture(CDisplayTexture* display) {
  // A layer already done reports −1 with m_bUpdateDrew set; every other path starts from false.
  m_bUpdateDrew = true;
  if (GetState() == kLayerStateDone) return -1;
  m_bUpdateDrew = false;
  {
    std::lock_guard lock(m_mutexLayer);
    for (CELL_ITEM& item : m_vectorLoadedCells) {
      // A new load starts over.
      if (item.flag == kCellItemStart) m_vectorArrived.clear();
      m_vectorArrived.push_back(std::move(item));
    }
    m_vectorLoadedCells.clear();
  }
  // A load still in progress keeps its items for the next poll.
  if (!m_vectorArrived.empty() && m_vectorArrived.back().flag != kCellItemEnd) return GetState();

  // Items with a flag of 0 or more are cells; negative flags are start and end markers.
  m_bHasContent = std::any_of(m_vectorArrived.begin(), m_vectorArrived.end(),
                              [](const CELL_ITEM& item) { return item.flag >= 0 && hasNonZeroByte(item.data); });
  std::set<std::pair<int, int>> drawn;
  for (const CELL_ITEM& item : m_vectorArrived) {
    if (item.flag >= 0) {
      if (m_bHasContent) DrawSelectionCell(display, item.posX, item.posY, 1, item.data.data());
      // Cells are recorded even without content, so the shade fill skips only the cells the load
      // covered.
      drawn.emplace(item.posX, item.posY);
    } else if (item.flag == kCellItemStart) {
      // A start marker also clears the thumbnail.
      m_pThumbnail->Clear(0, 0, 0, 0);
    } else if (item.flag == kCellItemEnd) {
      m_bUpdateDrew = m_bHasContent;
      const LayerRect view = GetRequestedViewRect();
      if (m_bHasContent) {
        // LoaderCellSpan turns the requested view and the layer offset into a first cell and a
        // count on each axis.
        const CellSpan cols = LoaderCellSpan(view.x, m_nOffsetX, view.w);
        const CellSpan rows = LoaderCellSpan(view.y, m_nOffsetY, view.h);
        CellBytes shade;
        for (int p = 0; p < kCellBytes; p += 4) std::memcpy(shade.data() + p, kShade, 4);
        for (int cy = rows.first; cy < rows.first + rows.count; ++cy)
          for (int cx = cols.first; cx < cols.first + cols.count; ++cx)
            if (!drawn.count({cx, cy})) DrawCell(display, cx, cy, shade.data(), 1);
      }
      SetState(kLayerStateDone);
      SetLoadedViewRect(view);
      // Swapping with an empty vector also frees the list's storage, which clear() would keep.
      std::vector<CELL_ITEM>().swap(m_vectorArrived);
      Notify(2, 2);
      return kLayerLoadApplied;
    } else {
      std::printf("Assertion UpdateInfoToTexture: false\n");
    }
  }
  // Reached only when nothing has arrived, since a list that ends with the end marker returns
  // inside the loop.
  m_vectorArrived.clear();
  return GetState();
}
