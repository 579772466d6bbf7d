// The canvas on the window: the view rectangle its textures hold, the mapping between canvas and
// window points, and the drawing of the background, the composition and the sign.
#include <chrono>
#include <mutex>
#include <thread>

#include "CanvasViewMapping.h"
#include "DisplayTexture.h"
#include "PaintCanvas.h"
#include "RenderContext.h"

// Gathers how the active layer is drawn while it is being moved or transformed. Without an active
// layer it returns the default-constructed preview. The offset and the transform are each filled
// only when the layer's getter returns 0. inTexture chooses whether the mappings work in texture
// space or window space.
CPaintCanvas::ActivePreview CPaintCanvas::GetActivePreview(bool inTexture) const {
  ActivePreview preview;
  CVirtualLayer* active = GetActiveLayer();
  if (!active) return preview;
  int x = 0, y = 0;
  if (active->GetPreviewOffset(&x, &y) == 0) {
    // The layer's offset is rescaled against the canvas size and the view the textures were loaded
    // for, not the view most recently asked for.
    ScaledPreviewOffset(m_nCanvasWidth, m_nCanvasHeight, ToCanvasRect(m_rectLoadedView), x, y,
                        &preview.offsetX, &preview.offsetY);
  }
  AFFINE_TRANSFORM p;
  if (active->GetPreviewTransform(&p) == 0) {
    // p is wrapped between the view-to-canvas and canvas-to-view mappings, so the result applies
    // directly where the active texture is drawn.
    preview.transform = AffineConcat(AffineConcat(GetViewToCanvasTransform(inTexture), p),
                                     GetCanvasToViewTransform(inTexture));
    preview.hasTransform = true;
  }
  return preview;
}

// Returns -1 and changes nothing for an empty size. It does not start a refresh: it only marks the
// view changed and hands the rect to every layer. RefreshLayers or WaitRefreshDone must follow.
int CPaintCanvas::SetViewRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return -1;
  // Only a finished display has complete textures worth keeping. During a refresh the stroke
  // texture keeps the snapshot taken earlier.
  if (m_nDisplayState == kDisplayDone) {
    // What is shown now, kept to show scaled until the refresh for the new view is done.
    const float cw = float(m_nCanvasWidth), ch = float(m_nCanvasHeight);
    const ActivePreview preview = GetActivePreview(true);
    // Cleared to transparent first, because the three draws blend over whatever is already there.
    m_pStrokeTexture->Clear(0, 0, 0, 0);
    m_pStrokeTexture->DrawTexture(m_pBelowTexture.get(), 0, 0, cw, ch, 1, 1, nullptr);
    m_pStrokeTexture->DrawTexture(m_pActiveTexture.get(), float(preview.offsetX),
                                  float(preview.offsetY), cw, ch, 1, 1,
                                  preview.hasTransform ? &preview.transform : nullptr);
    m_pStrokeTexture->DrawTexture(m_pAboveTexture.get(), 0, 0, cw, ch, 1, 1, nullptr);
  }
  // The previous state is saved before being overwritten, so a running refresh can still be
  // detected and its loaders stopped.
  const int old = m_nDisplayState;
  m_nDisplayState = kDisplayViewChanged;
  // Left running, the loaders would keep filling textures for the old view.
  if (old == kDisplayRefreshing) StopLayerLoaders();
  m_rectView = LayerRect{x, y, w, h};
  for (const auto& layer : m_vectorPaintLayer) layer->SetViewRect(x, y, w, h);
  return 0;
}

// Integer division truncates toward zero, so a centre just left of or above zero falls in cell 0,
// the same as one just right of or below it.
void CPaintCanvas::GetViewCentreCell(int* cx, int* cy) const {
  const LayerRect& v = m_rectView;
  if (cx) *cx = (v.x + v.w / 2) / kCellSide;
  if (cy) *cy = (v.y + v.h / 2) / kCellSide;
}

// Both mappings depend on the loaded view (what the textures actually hold) and the current window
// size. They change whenever either one changes.
AFFINE_TRANSFORM CPaintCanvas::GetCanvasToViewTransform(bool toTexture) const {
  const scene::Size window = scene::windowSize();
  return CanvasToViewTransform(m_nCanvasWidth, m_nCanvasHeight, ToCanvasRect(m_rectLoadedView),
                               window.width, window.height, toTexture);
}

AFFINE_TRANSFORM CPaintCanvas::GetViewToCanvasTransform(bool toTexture) const {
  const scene::Size window = scene::windowSize();
  return ViewToCanvasTransform(m_nCanvasWidth, m_nCanvasHeight, ToCanvasRect(m_rectLoadedView),
                               window.width, window.height, toTexture);
}

// Converts the point in place using the window-space mapping; x and y must not be null.
void CPaintCanvas::CanvasToView(float* x, float* y) const {
  const skpoint p = AffineApplyToPoint({*x, *y}, GetCanvasToViewTransform(false));
  *x = p.x;
  *y = p.y;
}

void CPaintCanvas::ViewToCanvas(float* x, float* y) const {
  const skpoint p = AffineApplyToPoint({*x, *y}, GetViewToCanvasTransform(false));
  *x = p.x;
  *y = p.y;
}

// Draws the canvas region sx0..sx1, sy0..sy1 into the window rect dx0..dy1. A finished display
// samples the three textures with coordinates normalised by the canvas size. For example, a
// 1000-wide canvas with sx0 = 250 and sx1 = 750 gives s0 = 0.25 and s1 = 0.75. Otherwise the
// stroke snapshot is shown.
void CPaintCanvas::DisplayRect(float sx0, float sy0, float sx1, float sy1, float dx0, float dy0,
                               float dx1, float dy1) {
  if (!GetFirstActiveLayer()) return;
  m_pMovingBackgroundTexture->DisplayRect(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1);
  // Float window coordinates are truncated to ints here.
  const CanvasRect dest{int(dx0), int(dy0), int(dx1 - dx0), int(dy1 - dy0)};
  const float cw = float(m_nCanvasWidth), ch = float(m_nCanvasHeight);
  if (m_nDisplayState == kDisplayDone) {
    const ActivePreview preview = GetActivePreview(false);
    const float s0 = sx0 / cw, s1 = sx1 / cw, t0 = sy0 / ch, t1 = sy1 / ch;
    const float x = float(dest.x), y = float(dest.y), w = float(dest.w), h = float(dest.h);
    m_pBelowTexture->DrawToScreen(x, y, w, h, s0, s1, t0, t1, nullptr);
    m_pActiveTexture->DrawToScreen(x + float(preview.offsetX), y + float(preview.offsetY), w, h,
                                   s0, s1, t0, t1,
                                   preview.hasTransform ? &preview.transform : nullptr);
    m_pAboveTexture->DrawToScreen(x, y, w, h, s0, s1, t0, t1, nullptr);
  } else {
    // While the view is changing, the snapshot is stretched to where the old loaded view falls
    // inside the new view.
    const CanvasRect shown = ScaledSnapshotRect(m_nCanvasWidth, m_nCanvasHeight,
                                                ToCanvasRect(m_rectLoadedView),
                                                ToCanvasRect(m_rectView), dest);
    m_pStrokeTexture->DrawToScreen(float(shown.x), float(shown.y), float(shown.w), float(shown.h),
                                   0, 1, 0, 1, nullptr);
  }
  // Onto the window only: never into a texture or an export.
  m_TempSign.Draw();
}

// Centres canvas-size textures inside the given rect. For x = 0, w = 1200 and a 1000-wide canvas,
// cx = 600 - 500 = 100.
void CPaintCanvas::Display(int x, int y, int w, int h) {
  if (!GetFirstActiveLayer()) return;
  m_pMovingBackgroundTexture->Display(x, y, w, h);
  const int cx = x + w / 2 - m_nCanvasWidth / 2, cy = y + h / 2 - m_nCanvasHeight / 2;
  if (m_nDisplayState == kDisplayDone) {
    // Drawn below, active, above, so each later texture covers the earlier ones.
    for (CDisplayTexture* part : {m_pBelowTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get()})
      part->Draw(cx, cy, m_nCanvasWidth, m_nCanvasHeight);
    return;
  }
  const CanvasRect shown = ScaledSnapshotRect(m_nCanvasWidth, m_nCanvasHeight,
                                              ToCanvasRect(m_rectLoadedView),
                                              ToCanvasRect(m_rectView), {x, y, w, h});
  m_pStrokeTexture->Draw(shown.x, shown.y, shown.w, shown.h);
  // The scratch texture, which layers render into (see ComposeVisibleLayers), is drawn at canvas
  // size over the stretched snapshot.
  m_pScratchTexture->Draw(cx, cy, m_nCanvasWidth, m_nCanvasHeight);
}

// Polls RefreshDisplay every 100 ms with no timeout, and returns only once the state reaches done.
int CPaintCanvas::WaitRefreshDone() {
  // A changed view waits for a refresh that nothing else would start.
  if (m_nDisplayState == kDisplayViewChanged) RefreshLayers(false);
  for (;;) {
    RefreshDisplay();
    if (m_nDisplayState == kDisplayDone) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

LayerRect CPaintCanvas::GetBoundRect(int id) const {
  // The plug-in's worker asks while the drawing thread changes the list.
  std::shared_lock lock(m_mutexLayers);
  // An id other than -1 gives that layer's bounds, or an empty LayerRect if the id is unknown.
  if (id != -1) {
    CVirtualLayer* layer = Layer_Find(id);
    return layer ? layer->GetBoundRect() : LayerRect{};
  }
  std::vector<CanvasRect> bounds;
  bounds.reserve(m_vectorPaintLayer.size());
  // Every layer in the list counts, including hidden ones and the selection layer.
  for (const auto& layer : m_vectorPaintLayer) bounds.push_back(ToCanvasRect(layer->GetBoundRect()));
  const CanvasRect all = UnionOfBounds(bounds);
  return {all.x, all.y, all.w, all.h};
}
