// Photo import and the view geometry over the document.
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "DiskAdvice.h"
#include "HugePages.h"
#include "ImageDecoder.h"
#include "ImportRefusal.h"
#include "PhotoLayers.h"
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
  imageio::detail::sizeForWriting(image->pixels, bottomFirst.size());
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

bool ScribbleEngine::startImport(const std::string& path, std::function<void()> decoded) {
  m_importRefusal.clear();
  if (!m_worker.started() || m_released || importRunning()) return false;
  auto loaded = std::make_unique<LoadedPhoto>();
  LoadedPhoto* into = loaded.get();
  try {
    m_importThread = std::thread([this, path, into, decoded = std::move(decoded)] {
      into->loaded = loadPhoto(path, *into);
      if (decoded) decoded();
    });
  } catch (const std::exception&) {
    return false;  // no thread to be had
  }
  m_import = std::move(loaded);
  return true;
}

int ScribbleEngine::finishImport() {
  if (!importRunning()) return -1;
  m_importThread.join();
  const std::unique_ptr<LoadedPhoto> loaded = std::move(m_import);
  return putPhotoIn(*loaded);
}

int ScribbleEngine::importImage(const std::string& path) {
  m_importRefusal.clear();
  if (!m_worker.started() || m_released || importRunning()) return -1;
  LoadedPhoto loaded;
  loaded.loaded = loadPhoto(path, loaded);
  return putPhotoIn(loaded);
}

int ScribbleEngine::putPhotoIn(LoadedPhoto& loaded) {
  if (!loaded.resizeFolder.empty()) m_resizeFolder = loaded.resizeFolder;
  m_importRefusal = loaded.refusal;
  if (!loaded.loaded || m_released) return -1;
  // Measured now, not when the import began: the layout may have changed during the decode.
  float scale = float(fitScale(m_viewFrame.width, m_viewFrame.height, loaded.width, loaded.height));
  // No layout yet (a view of no size): one point per pixel rather than a scale of 0 or NaN.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;

  // The document's side is one change, stored whole or taken back whole. One that finds earlier
  // work not stored is refused before it touches anything, the running job included.
  PhotoLayers::Ids layers;
  if (m_SKContext && Doc_BeginChange(m_SKContext) != 0) {
    m_importRefusal = notStoredText("The photo");
    return -1;
  }
  // The worker reads the layers the document's side replaces.
  cancelCutOutImageThread();
  if (m_SKContext) {
    ViewGeometry g = geometry();
    g.scale = scale;
    int left = 0, top = 0;
    importPlacement(g, loaded.width, loaded.height, left, top);
    if (!PhotoLayers(m_SKContext).replace(loaded.pixels.data(), loaded.width, loaded.height, left, top, layers)) {
      // Refused: the document is as it was, and so stays the photo over it.
      Doc_CancelChange(m_SKContext);
      return -1;
    }
    Doc_SetBackground(m_SKContext, kBackground, 1, 1);
    // Blur type 1 directly: the worker is idle after the cancel, and nothing must be deferred.
    applyBlurPreset(1, layers, false);
    if (Doc_EndChange(m_SKContext) != 0) {
      m_importRefusal = notStoredText("The photo");
      return -1;
    }
  }
  initImageData();
  if (m_showImageView) m_showImageView->setImage(nullptr);
  setContourImage(nullptr);
  dealImportImage(loaded, scale, layers);
  return 0;
}

std::string ScribbleEngine::notStoredText(const char* what) const {
  char why[DOC_STRING_MAX] = "";
  if (m_SKContext) Doc_GetStoreFailure(m_SKContext, why);
  return notStoredText(what, why);
}

std::string ScribbleEngine::notStoredText(const char* what, const std::string& why) {
  return std::string(what) + " could not be stored in the working document" + DiskAdvice::explain(why);
}

// Runs beside the worker, which still works on the current photo: it writes nothing the worker
// reads, only new objects. The file is read and decoded once; the scaled copy, the matting
// objects, the document's pixels and the result view's photo are all made from that decode.
bool ScribbleEngine::loadPhoto(const std::string& path, LoadedPhoto& loaded) {
  try {
    if (m_hooks.decoding) m_hooks.decoding(path);
    // Pictures over the pixel cap are refused from their header, before decoding; larger photos
    // come back scaled by the decoder, which alone holds their full size.
    imageio::Image photo;
    imageio::Refusal refusal;
    bool scaled = false;
    if (!imageio::readFittedImage(path, PhotoLimit::kMaxSide, photo, scaled, &refusal)) {
      loaded.refusal = ImportRefusal::text(refusal, path);
      return false;
    }
    loaded.path = path;
    if (scaled) {
      const std::string folder = m_host ? m_host->photoResizeFolder() : std::string();
      loaded.resizeFolder = folder;
      int error = 0;
      loaded.path = PhotoLimit::writeScaledCopy(path, photo, folder, &error);
      if (loaded.path.empty()) {
        loaded.refusal = ImportRefusal::copyNotWritten(path, error);
        return false;
      }
    }

    createMattingObjects(loaded.full, loaded.small);
    if (loaded.small->loadImageLowResolution(photo) != 0) return false;
    if (loaded.full->loadImage(photo, loaded.width, loaded.height) != 0) return false;

    // The document's form: premultiplied, bottom row first.
    imageio::detail::sizeForWriting(loaded.pixels, std::size_t(loaded.width) * loaded.height * 4);
    imageio::writePixels(photo, loaded.pixels.data(), {.bottomRowFirst = true, .premultiplied = true});
    if (loaded.full->setImageData(loaded.pixels.data(), loaded.width, loaded.height, 4) != 0 ||
        loaded.small->setImageData(loaded.pixels.data(), loaded.width, loaded.height, 4) != 0)
      return false;
    loaded.photo = topRowFirst(loaded.pixels, loaded.width, loaded.height);
    return true;
  } catch (const std::exception&) {
    // Out of memory for a copy of the photo: the import fails as a damaged picture does.
    return false;
  }
}

void ScribbleEngine::dealImportImage(LoadedPhoto& loaded, float scale, const PhotoLayers::Ids& layers) {
  m_sharematting = std::move(loaded.full);
  m_sharemattingLowResolution = std::move(loaded.small);
  const int width = loaded.width, height = loaded.height;
  m_photo.path = loaded.path;
  m_photo.imageLayerID = layers.image;
  m_photo.levelLayerID = layers.level;
  m_photo.scribbleLayerID = layers.scribble;
  m_fScale = scale;
  m_fMinScale = std::min(1.0f, m_fScale / 2);

  m_photo.width = width;
  m_photo.height = height;
  m_photo.smallWidth = width;
  m_photo.smallHeight = height;
  SharedMatting::getSmallImageSize(m_photo.smallWidth, m_photo.smallHeight);

  const SharedFocusImage& photo = loaded.photo;
  {
    std::lock_guard lock(m_imagesMutex);
    m_cutOut = photo;  // the blurs keep this out of the background until the first cut
  }
  if (m_showImageView) {
    m_showImageView->setImageSize(width, height);
    m_showImageView->setSmallImageSize(m_photo.smallWidth, m_photo.smallHeight);
    m_showImageView->setImageCutAlgorithm(2);
  }
  m_nBlurType = 1;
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

cv::Rect ScribbleEngine::layerRect(int id) const {
  int x = 0, y = 0, w = 0, h = 0;
  if (m_SKContext && id >= 0) Doc_GetBoundRect(m_SKContext, id, &x, &y, &w, &h);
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
