#pragma once
// The document's one selection layer (id 99999). Its painted pixels mark the selected area; on
// screen every empty pixel of the loaded view is shaded, and paint layers linked to it mask
// their strokes with it. A load is drawn only once all of it has arrived.

#include <vector>

#include "PaintLayer.h"

class CSelectionLayer : public CPaintLayer {
 public:
  using CPaintLayer::CPaintLayer;
  // The loader stops before anything of the layer goes.
  ~CSelectionLayer() override;

  int Clear(CDisplayTexture* display, int strokeID) override;
  int StopLoader() override;
  int UpdateInfoToTexture(CDisplayTexture* display) override;
  // Draws the cell (from the cache when pixels is null) with its all-zero pixels shaded.
  virtual int DrawSelectionCell(CDisplayTexture* display, int cx, int cy, int blend,
                                const std::uint8_t* pixels);

  bool HasContent() const { return m_bHasContent; }
  bool MasksStrokes() override { return m_bHasContent && IsVisible(); }

 private:
  // The items of the load in progress, moved here at every poll so the loader never waits.
  std::vector<CELL_ITEM> m_vectorArrived;
  bool m_bHasContent = false;
};
