// Strokes, brushes, modes, undo, redo, clearing and zoom.
#include <chrono>
#include <cmath>

#include "ScribbleEngine.h"
#include "StrokeSettings.h"

namespace {

using namespace stroke;

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isLevelTool(int tool) { return tool >= 2 && tool <= 7; }

}  // namespace

// ---- strokes ------------------------------------------------------------------------------------

void ScribbleEngine::mouseDown(FocusPoint window) {
  if (!m_SKContext || !hasPhoto()) return;
  stopCutOutImageThread();
  const int mode = m_nBlurMode;
  const int target = mode == 2 ? m_photo.levelLayerID : mode == 1 ? m_photo.scribbleLayerID : -1;
  // Without a brush no stroke begins: a release could not end it.
  if (!m_hBrush) {
    if (target >= 0 && Doc_Layer_GetActive(m_SKContext) != target) Doc_Layer_SetActive(m_SKContext, target);
    return;
  }
  // The stroke and the activation before it are one change, stored at the release or taken back;
  // one that finds earlier work not stored does not begin.
  if (!beginChange("The stroke")) return;
  if (target >= 0 && Doc_Layer_GetActive(m_SKContext) != target) Doc_Layer_SetActive(m_SKContext, target);
  const FocusPoint p = convertNSViewPointToCanvasView(window);
  Doc_BeginOneStroke(m_SKContext);
  Doc_StrokeTo(m_SKContext, m_hBrush, m_nColor, int(p.x), int(p.y), 1.0f, kFirstPointInterval);
  m_dPrevTime = steadySeconds();
}

void ScribbleEngine::mouseDragged(FocusPoint window) {
  if (!m_SKContext || !hasPhoto() || m_dPrevTime == 0 || !m_hBrush) return;
  const FocusPoint p = convertNSViewPointToCanvasView(window);
  const double now = steadySeconds();
  Doc_StrokeTo(m_SKContext, m_hBrush, m_nColor, int(p.x), int(p.y), 1.0f, float(now - m_dPrevTime));
  m_dPrevTime = now;
}

void ScribbleEngine::mouseUp(FocusPoint) {
  if (!m_SKContext || !hasPhoto() || m_dPrevTime == 0) return;
  Doc_EndOneStroke(m_SKContext);
  m_dPrevTime = 0;
  endChange("The stroke");
  // Taken back, the scribbles are those of the job the press stopped: it runs again.
  strokeEnded();
}

void ScribbleEngine::notStored(const char* what) {
  if (m_host) m_host->workNotStored(notStoredText(what));
}

bool ScribbleEngine::beginChange(const char* what) {
  if (Doc_BeginChange(m_SKContext) == 0) return true;
  notStored(what);
  return false;
}

bool ScribbleEngine::endChange(const char* what) {
  int result;
  {
    // A job must not read the layers while a change that was not stored is taken back.
    std::lock_guard lock(m_documentMutex);
    result = Doc_EndChange(m_SKContext);
  }
  if (result == 0) return true;
  notStored(what);
  return false;
}

// What a finished stroke, an undo, a redo or a clearing invalidates.
void ScribbleEngine::strokeEnded() {
  if (m_nBlurMode == 1) grabCutWithScribble();
  if (m_nBlurMode == 2) watershedSegmentation(true);
}

// ---- brushes --------------------------------------------------------------------------------------

void ScribbleEngine::changeBrush(const char* name) {
  if (!m_SKContext) return;
  if (m_hBrush) Doc_Brush_Destroy(m_SKContext, m_hBrush);
  m_hBrush = nullptr;
  if (!name) return;
  m_hBrush = Doc_Brush_CreateFromPackage(m_SKContext, name);
  if (!m_hBrush) return;
  Doc_Brush_SetParam(m_SKContext, m_hBrush, kHardness, 1);
  Doc_Brush_SetParam(m_SKContext, m_hBrush, kOpaque, 2);
  Doc_Brush_SetParam(m_SKContext, m_hBrush, kDabsPerBasicRadius, 1);
  if (m_nPaintBlurLevel == 7) {
    Doc_Brush_SetParam(m_SKContext, m_hBrush, kRadiusLogarithmic, 2.5f);
  } else if (m_nPaintBlurLevel >= 2 && m_nPaintBlurLevel <= 6) {
    Doc_Brush_SetParam(m_SKContext, m_hBrush, kRadiusLogarithmic, 1.5f);
  } else if (m_host) {
    if (const auto value = m_host->radiusSliderValue()) changeBrushRadius(*value);
  }
}

void ScribbleEngine::changeBrushRadius(float sliderValue) {
  if (!m_SKContext || !m_hBrush) return;
  // Before the first import there is no scale: ln 0 would make the radius infinite.
  const float zoom = m_fScale > 0 ? std::log(m_fScale) : 0.0f;
  Doc_Brush_SetParam(m_SKContext, m_hBrush, kRadiusLogarithmic, sliderValue - zoom);
}

// ---- modes, undo, redo, clearing ----------------------------------------------------------------

void ScribbleEngine::setBlurMode(int mode) {
  if (mode == m_nBlurMode) return;
  // The layers' switch is one change: one the document cannot store leaves the mode as it was,
  // and the layers with it.
  const bool inDocument = m_SKContext && hasPhoto();
  if (inDocument && !beginChange("The switch of the mode")) return;
  if (m_SKContext && mode == 1) {
    Doc_Layer_SetVisible(m_SKContext, m_photo.scribbleLayerID, 1);
    Doc_Layer_SetVisible(m_SKContext, m_photo.levelLayerID, 0);
    Doc_Layer_SetActive(m_SKContext, m_photo.scribbleLayerID);
  } else if (m_SKContext && mode == 2) {
    Doc_Layer_SetVisible(m_SKContext, m_photo.scribbleLayerID, 0);
    Doc_Layer_SetVisible(m_SKContext, m_photo.levelLayerID, 1);
    Doc_Layer_SetActive(m_SKContext, m_photo.levelLayerID);
  }
  if (inDocument && !endChange("The switch of the mode")) return;
  if (m_SKContext && mode == 1) {
    m_nPaintBlurLevel = 0;
    stopCutOutImageThread();
    if (m_host) m_host->hideOutlines();
  } else if (m_SKContext && mode == 2) {
    m_paintStatus = 0;
  }
  if (m_SKContext) Doc_RefreshLayers(m_SKContext);
  m_nBlurMode = mode;
}

void ScribbleEngine::undo() {
  if (!m_SKContext) return;
  {
    // A job must not read the layers between the step and its take-back.
    std::lock_guard lock(m_documentMutex);
    // Any failure (-1 nothing to undo, -32 a stroke whose layer is gone, a history not stored)
    // ends here.
    const int result = Doc_UndoStroke(m_SKContext);
    if (result == DOC_ERR_NOT_STORED) notStored("The undo");
    if (result < 0) return;
    const int mode = m_nBlurMode;
    const int own = mode == 2 ? m_photo.levelLayerID : mode == 1 ? m_photo.scribbleLayerID : -1;
    if (own < 0) return;
    if (Doc_Layer_GetActive(m_SKContext) != own) {
      Doc_RedoStroke(m_SKContext);
      return;
    }
  }
  strokeEnded();
}

void ScribbleEngine::redo() {
  if (!m_SKContext) return;
  {
    std::lock_guard lock(m_documentMutex);
    const int result = Doc_RedoStroke(m_SKContext);
    if (result == DOC_ERR_NOT_STORED) notStored("The redo");
    if (result < 0) return;
    const int mode = m_nBlurMode;
    const int own = mode == 2 ? m_photo.levelLayerID : mode == 1 ? m_photo.scribbleLayerID : -1;
    if (own < 0) return;
    if (Doc_Layer_GetActive(m_SKContext) != own) {
      Doc_UndoStroke(m_SKContext);
      return;
    }
  }
  strokeEnded();
}

void ScribbleEngine::clearScribble() {
  if (!m_SKContext) return;
  stopCutOutImageThread();
  const int layer = m_nBlurMode == 2 ? m_photo.levelLayerID : m_nBlurMode == 1 ? m_photo.scribbleLayerID : -1;
  // A clearing the document cannot store is taken back: the scribbles and outlines stay.
  if (layer >= 0 && beginChange("The clearing")) {
    Doc_Layer_Clear(m_SKContext, layer);
    if (endChange("The clearing") && m_nBlurMode == 2) setContourImage(nullptr);
  }
  strokeEnded();
}

// ---- zoom -----------------------------------------------------------------------------------------

void ScribbleEngine::changeCanvasScale(float scale) {
  // No scale yet (no photo) gives no canvas point to keep; a scale above the canvas size a view
  // rectangle of width 0, which the conversions divide by.
  if (scale <= 0 || m_fScale <= 0 || !m_SKContext) return;
  const ViewRect view = zoomedViewRect(geometry(), m_fScale, scale);
  if (view.width < 1 || view.height < 1) return;
  Doc_SetViewRect(m_SKContext, view.x, view.y, view.width, view.height);
  Doc_RefreshLayers(m_SKContext);
  m_fScale = scale;
  changeShowImageRect();
  if (m_host) m_host->postZoomChanged();
  if (!isLevelTool(m_nPaintBlurLevel) && m_host)
    if (const auto value = m_host->radiusSliderValue()) changeBrushRadius(*value);
  changeGrabcutViewFrame();
}

void ScribbleEngine::keepPhotoInPlace(const ViewGeometry& before) {
  // A layout before the first one placed nothing the user could see.
  if (!hasPhoto() || !m_SKContext || m_fScale <= 0 || before.viewFrame.width <= 0 || before.viewFrame.height <= 0)
    return;
  const cv::Rect layer = imageLayerRect();
  const FocusRect shown = before.imageRectInView(layer.x, layer.y, m_photo.width, m_photo.height);
  const ViewRect view = relaidViewRect(before, geometry());
  Doc_SetViewRect(m_SKContext, view.x, view.y, view.width, view.height);
  Doc_RefreshLayers(m_SKContext);
  const FocusRect now = getImageRectInView();
  // The marker moves with the photo rather than being placed again from the cut rectangle, which
  // holds whole pixels: toggling full screen must not wear the user's marking away.
  if (m_rectangleMarkerView) {
    FocusRect marker = m_rectangleMarkerView->getRectangleRect();
    marker.x += now.x - shown.x;
    marker.y += now.y - shown.y;
    m_rectangleMarkerView->setRectangleRect(marker);
  }
  changeShowImageRect();
}

void ScribbleEngine::scrollWheel(double deltaY) {
  if (!hasPhoto()) return;
  const float scale = float(m_fScale + deltaY / 100);
  if (scale >= m_fMinScale) changeCanvasScale(scale);
}

void ScribbleEngine::onFitToView() {
  if (!hasPhoto() || !m_SKContext) return;
  const ViewGeometry g = geometry();
  const float scale = float(fitScale(m_viewFrame.width, m_viewFrame.height, m_photo.width, m_photo.height));
  const ViewRect view = fittedViewRect(g.canvasWidth, g.canvasHeight, scale);
  if (view.width < 1 || view.height < 1) return;
  Doc_SetViewRect(m_SKContext, view.x, view.y, view.width, view.height);
  Doc_RefreshLayers(m_SKContext);
  // Strokes, the marker and the brush use the scale the view now shows.
  m_fScale = scale;
  changeShowImageRect();
  changeGrabcutViewFrame();
  if (m_host) m_host->postZoomChanged();
  if (!isLevelTool(m_nPaintBlurLevel) && m_host)
    if (const auto value = m_host->radiusSliderValue()) changeBrushRadius(*value);
}

void ScribbleEngine::onNormalView() {
  if (!hasPhoto()) return;
  onFitToView();
  changeCanvasScale(1.0f);
  if (m_host) m_host->postZoomChanged();
}
