// Photo import and the view geometry over the document.
#include <cmath>
#include <memory>
#include <vector>

#include "ImageDecoder.h"
#include "PhotoLimit.h"
#include "ScribbleEngine.h"
#include "sharedmatting.h"

namespace {

const char kBackground[] = "mat-background.png";

// The layer's premultiplied rows in the result view's order (top row first).
SharedFocusImage topRowFirst(const std::vector<std::uint8_t>& bottomFirst, int width, int height) {
  auto image = std::make_shared<FocusImage>();
  image->width = width;
  image->height = height;
  image->pixels.resize(bottomFirst.size());
  const std::size_t row = std::size_t(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(bottomFirst.data() + std::size_t(height - 1 - y) * row, row, image->pixels.data() + std::size_t(y) * row);
  return image;
}

}  // namespace

void ScribbleEngine::initImageData() {
  m_nBlurMode = 0;
  m_nPaintBlurLevel = 0;
  m_nBlurType = 0;
  m_photo = Photo{};
  m_fScale = m_fMinScale = 0;
  m_GrabcutRectInImage = {};
  m_levelMap.clear();
  std::lock_guard lock(m_imagesMutex);
  // A mask or cut-out of the previous photo must not be matted or blurred with the next.
  m_dataTraimapMask = {};
  m_keptMaskNumber = 0;
  m_cutOut.reset();
}

// What an import reads of its photo before anything of the current one is touched.
struct ScribbleEngine::LoadedPhoto {
  std::string path;  // the scaled copy when the photo was scaled
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // premultiplied RGBA, bottom row first
  std::unique_ptr<SharedMatting> full, small;
};

int ScribbleEngine::importImage(const std::string& path) {
  if (!m_worker.started() || m_released) return -1;
  // A photo that cannot be read leaves the current one, its layers, its matting objects and its
  // running job as they were: everything that can fail reads into new objects first.
  LoadedPhoto loaded;
  if (!loadPhoto(path, loaded)) return -1;

  cancelCutOutImageThread();
  initImageData();
  if (m_showImageView) m_showImageView->setImage(nullptr);
  setContourImage(nullptr);
  if (m_SKContext) {
    for (int count = Doc_Layer_GetCount(m_SKContext); count > 1; count = Doc_Layer_GetCount(m_SKContext))
      if (Doc_Layer_Delete(m_SKContext, Doc_Layer_GetIDByOrder(m_SKContext, count - 1), 0) < 0) break;
    Doc_Layer_SetVisible(m_SKContext, Doc_Layer_GetIDByOrder(m_SKContext, Doc_Layer_GetCount(m_SKContext) - 1), 0);
  }
  return dealImportImage(loaded);
}

// Runs beside the worker, which still works on the current photo: it writes nothing the worker
// reads, only new objects.
bool ScribbleEngine::loadPhoto(const std::string& path, LoadedPhoto& loaded) {
  // The size query refuses pictures over the pixel cap from their header, before decoding.
  int width = 0, height = 0;
  if (GetImageInfo(path.c_str(), false, &width, &height, nullptr, 1) != 0) return false;
  loaded.path = path;
  if (PhotoLimit::GetLimitedImageSize(width, height)) {
    const std::string folder = m_host ? m_host->photoResizeFolder() : std::string();
    if (!folder.empty()) m_resizeFolder = folder;
    loaded.path = PhotoLimit::resizeFile(path, folder, width, height);
    if (loaded.path.empty()) return false;
  }

  createMattingObjects(loaded.full, loaded.small);
  if (loaded.small->loadImageLowResolution(loaded.path) != 0) return false;
  if (loaded.full->loadImage(loaded.path, loaded.width, loaded.height) != 0) return false;

  loaded.pixels.resize(std::size_t(loaded.width) * loaded.height * 4);
  int w = loaded.width, h = loaded.height;  // positive height: bottom row first
  if (GetImageInfo(loaded.path.c_str(), false, &w, &h, loaded.pixels.data(), 1) != 0) return false;
  loaded.full->setImageData(loaded.pixels.data(), loaded.width, loaded.height, 4);
  loaded.small->setImageData(loaded.pixels.data(), loaded.width, loaded.height, 4);
  return true;
}

int ScribbleEngine::dealImportImage(LoadedPhoto& loaded) {
  m_sharematting = std::move(loaded.full);
  m_sharemattingLowResolution = std::move(loaded.small);
  const std::vector<std::uint8_t>& pixels = loaded.pixels;
  const int width = loaded.width, height = loaded.height;
  m_photo.path = loaded.path;

  m_fScale = float(fitScale(m_viewFrame.width, m_viewFrame.height, width, height));
  // No layout yet (a view of no size): one point per pixel rather than a scale of 0 or NaN.
  if (!(m_fScale > 0) || !std::isfinite(m_fScale)) m_fScale = 1;
  m_fMinScale = std::min(1.0f, m_fScale / 2);

  if (m_SKContext) {
    int left = 0, top = 0;
    importPlacement(geometry(), width, height, left, top);
    if (Doc_Layer_AddImage(m_SKContext, DOC_LAYER_IMAGE, Doc_Layer_GetCount(m_SKContext), pixels.data(), width,
                           height, left, top) < 0) {
      m_photo.path.clear();
      return -1;
    }
    m_photo.imageLayerID = Doc_Layer_GetActive(m_SKContext);
    Doc_Layer_AddPaint(m_SKContext, Doc_Layer_GetCount(m_SKContext));
    m_photo.levelLayerID = Doc_Layer_GetActive(m_SKContext);
    Doc_Layer_SetAlpha(m_SKContext, m_photo.levelLayerID, 200, 0);
    Doc_Layer_AddPaint(m_SKContext, Doc_Layer_GetCount(m_SKContext));
    m_photo.scribbleLayerID = Doc_Layer_GetActive(m_SKContext);
    Doc_Layer_SetAlpha(m_SKContext, m_photo.scribbleLayerID, 200, 0);
    Doc_SetBackground(m_SKContext, kBackground, 1, 1);
  }
  m_photo.width = width;
  m_photo.height = height;
  m_photo.smallWidth = width;
  m_photo.smallHeight = height;
  SharedMatting::getSmallImageSize(m_photo.smallWidth, m_photo.smallHeight);

  const SharedFocusImage photo = topRowFirst(pixels, width, height);
  {
    std::lock_guard lock(m_imagesMutex);
    m_cutOut = photo;  // the blurs keep this out of the background until the first cut
  }
  if (m_showImageView) {
    m_showImageView->setImageSize(width, height);
    m_showImageView->setSmallImageSize(m_photo.smallWidth, m_photo.smallHeight);
    m_showImageView->setImageCutAlgorithm(2);
  }
  // Blur type 1 directly: the worker is idle after the cancel, and nothing must be deferred.
  if (m_SKContext) applyBlurPreset(1);
  if (m_showImageView) {
    m_showImageView->changeBlurTypeUI(1);
    m_showImageView->setBlurMetrics(2);
  }
  changeShowImageRect();
  if (m_showImageView) {
    m_showImageView->setImage(photo);
    m_showImageView->setBGImage(photo);
  }
  setContourImage(nullptr);

  if (m_rectangleMarkerView)
    m_rectangleMarkerView->setRectangleRect(importMarker(getImageRectInView(), m_viewFrame.width, m_viewFrame.height));
  m_GrabcutRectInImage = {width / 6.0, height / 6.0, 2.0 * width / 3.0, 2.0 * height / 3.0};
  onFitToView();
  return 0;
}

// ---- geometry -----------------------------------------------------------------------------------

ViewGeometry ScribbleEngine::geometry() const {
  ViewGeometry g;
  if (m_SKContext) {
    Doc_GetViewRect(m_SKContext, &g.viewX, &g.viewY, &g.viewWidth, &g.viewHeight);
    Doc_GetCanvasSize(m_SKContext, &g.canvasWidth, &g.canvasHeight);
  }
  g.contentWidth = m_contentWidth;
  g.contentHeight = m_contentHeight;
  g.viewFrame = m_viewFrame;
  g.scale = m_fScale;
  return g;
}

cv::Rect ScribbleEngine::imageLayerRect() const {
  int x = 0, y = 0, w = 0, h = 0;
  if (m_SKContext && m_photo.imageLayerID >= 0) Doc_GetBoundRect(m_SKContext, m_photo.imageLayerID, &x, &y, &w, &h);
  return {x, y, w, h};
}

FocusPoint ScribbleEngine::convertNSViewPointToCanvasView(FocusPoint window) const {
  return geometry().windowToCanvas(window);
}

FocusPoint ScribbleEngine::convertCanvasViewToNSViewPoint(FocusPoint canvas) const {
  return geometry().canvasToWindow(canvas);
}

FocusRect ScribbleEngine::getImageRectInView() const {
  if (!hasPhoto()) return {};
  const cv::Rect layer = imageLayerRect();
  return geometry().imageRectInView(layer.x, layer.y, m_photo.width, m_photo.height);
}

void ScribbleEngine::changeShowImageRect() {
  const FocusRect rect = getImageRectInView();
  if (m_showImageView) m_showImageView->changeImageRect(rect);
  if (m_host) m_host->imageRectChanged(rect);
}

void ScribbleEngine::changeGrabcutViewFrame() {
  if (!hasPhoto() || !m_rectangleMarkerView || m_fScale <= 0) return;
  const cv::Rect layer = imageLayerRect();
  m_rectangleMarkerView->setRectangleRect(geometry().markerOverCut(layer.x, layer.y, m_GrabcutRectInImage));
}

FocusRect ScribbleEngine::getGrabCutWithRect() {
  if (hasPhoto() && m_rectangleMarkerView && m_fScale > 0) {
    const cv::Rect layer = imageLayerRect();
    m_GrabcutRectInImage = geometry().cutUnderMarker(m_rectangleMarkerView->getRectangleRect(), layer.x, layer.y);
  }
  return m_GrabcutRectInImage;
}
