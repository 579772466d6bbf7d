#pragma once
// A raster layer holding an imported photo: its cells live in the document like any raster
// layer's, but it shows one whole-image texture drawn at its bounds rectangle. Hiding it frees
// the image; showing it rebuilds the image from the cells. It has no loader.

#include "CRImage.h"
#include "PaintLayer.h"

class CImageLayer : public CPaintLayer {
 public:
  CImageLayer(const sk_layer_info& info, int viewX, int viewY, int viewW, int viewH,
              CDatabase* database, LAYER_EVENT_FUNC eventFunc, void* context, int strokeID = -1);
  ~CImageLayer() override;

  LayerRect GetBoundRect() override;
  // The cells are zeroed and the picture with them.
  int Clear(CDisplayTexture* display, int strokeID) override;
  int SetViewRect(int x, int y, int w, int h) override;
  int SetVisible(int flag) override;
  int ResetState() override;
  int StartRefresh() override;
  int StartRefreshOnCaller() override { return StartRefresh(); }
  int UpdateInfoToTexture(CDisplayTexture* display) override;
  int ImportImageData(CDisplayTexture* display, const std::uint8_t* data, int width, int height,
                      int x, int y, int strokeID) override;
  // The picture follows the cells to the stroke id.
  int MoveToStroke(CDisplayTexture* display, int strokeID) override;

  // Copies the cells under the bounds rectangle into the image (made anew when forced or empty).
  int RefreshImageFromCellsData(CCRImage& image, bool force);
  // The picture made anew from the cells the layer shows now; a hidden layer makes it when shown.
  int RebuildImage();
  const CCRImage& GetImage() const { return m_image; }

 private:
  CCRImage m_image;
};
