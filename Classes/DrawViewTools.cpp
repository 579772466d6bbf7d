// The document view's tool states and their touches: moving a layer, the transform quad, placing
// and dragging text, panning and picking a colour.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "Bridges.h"
#include "Dictionary.h"
#include "Director.h"
#include "DocumentGlScope.h"
#include "DrawView.h"
#include "Integer.h"
#include "MainView.h"
#include "NotificationCenter.h"
#include "Set.h"
#include "Touch.h"

namespace {

// The divisor of every point-to-canvas scale below: a touch delta in view points times the view
// rectangle's width (or height) over kCanvas gives document units.
constexpr double kCanvas = DrawView::kCanvasSize;
constexpr int kSelectionPlugin = 2;
// Angles whose magnitude is at or below this count as no rotation, so a rotation near zero leaves
// nothing pending and nothing to commit.
constexpr float kNoRotation = 0.00001f;

bool rotated(float degrees) { return std::abs(degrees) > kNoRotation; }

// Maps a canvas point into view coordinates through the document; the quad is drawn and hit-tested
// in this space, the same one touches arrive in.
quad::Point toView(CANVAS_HANDLE canvas, quad::Point p) {
  float point[2] = {float(p.x), float(p.y)};
  Doc_CanvasToView(canvas, point);
  return {point[0], point[1]};
}

// Only one touch of the set is handled. A null set, or an object that is not a Touch, gives null,
// and the dispatchers then do nothing.
scene::Touch* anyTouch(scene::Set* touches) {
  return touches ? dynamic_cast<scene::Touch*>(touches->anyObject()) : nullptr;
}

}  // namespace

MainView* DrawView::mainView() const { return dynamic_cast<MainView*>(parent()); }

// Caches the document's view rectangle in m_rcView, which every drag and text conversion below
// scales by; touch-began handlers refresh it before any delta is scaled.
void DrawView::readViewRect() {
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
  m_rcView = scene::Rect(float(x), float(y), float(w), float(h));
}

void DrawView::storeActiveLayer() {
  m_nActiveLayerID = Doc_Layer_GetActive(m_hCanvas);
  m_nActiveLayerOrder = Doc_Layer_GetOrder(m_hCanvas, m_nActiveLayerID);
  m_nLayerCount = Doc_Layer_GetCount(m_hCanvas);
}

// ---- states ------------------------------------------------------------------------------------

void DrawView::setState(int state) {
  // Without a canvas only the state number changes; no plugin or layer work is done.
  if (!m_hCanvas) {
    m_nState = state;
    return;
  }
  DocumentGlScope scope;
  // The selection plugin runs only while in selection state, so leaving that state stops it before
  // the new number is stored.
  if (m_nState == kSketoraStateSelection) Doc_Plugin_Stop(m_hCanvas, kSelectionPlugin);
  m_nState = state;
  // Entering transform rebuilds the quad around the active layer: onActiveLayerChanged turns
  // transform mode off and on again.
  if (state == kSketoraStateTransform) {
    onActiveLayerChanged();
    return;
  }
  // The new state stays, and so do the quad and the pending transform, until the user answers.
  if (m_bTransformPending) {
    postAlertApplyTransform();
    return;
  }
  // Any other state drops the quad, its sign and the layer's preview transform.
  setTransformMode(false);
  switch (state) {
    case kSketoraStateSelection:
      Doc_Plugin_Run(m_hCanvas, kSelectionPlugin);
      break;
    case kSketoraStateLayerPos:
      onActiveLayerChanged();
      break;
    case kSketoraStateDraw:
    case kSketoraStateEraser: {
      // Brushes paint on paint layers: from a text layer go to the topmost paint layer.
      m_nActiveLayerID = Doc_Layer_GetActive(m_hCanvas);
      if (Doc_Layer_GetType(m_hCanvas, m_nActiveLayerID) != DOC_LAYER_TEXT) break;
      m_nActiveLayerOrder = Doc_Layer_GetOrder(m_hCanvas, m_nActiveLayerID);
      m_nLayerCount = Doc_Layer_GetCount(m_hCanvas);
      // Scans from the highest order down. If no paint layer exists, the text layer stays active,
      // and the stored order and count stay as read.
      for (int i = m_nLayerCount - 1; i >= 0; --i) {
        const int id = Doc_Layer_GetIDByOrder(m_hCanvas, i);
        if (Doc_Layer_GetType(m_hCanvas, id) != DOC_LAYER_PAINT) continue;
        Doc_Layer_SetActive(m_hCanvas, id);
        m_nActiveLayerID = id;
        m_nActiveLayerOrder = i;
        break;
      }
      break;
    }
    // Text state posts the active text layer's settings when the active layer is text, else the
    // default text settings.
    case kSketoraStateText:
      m_nActiveLayerID = Doc_Layer_GetActive(m_hCanvas);
      if (Doc_Layer_GetType(m_hCanvas, m_nActiveLayerID) == DOC_LAYER_TEXT) {
        postTextState(m_nActiveLayerID);
      } else {
        postDefaultTextState();
      }
      break;
    case kSketoraStateImage:
      postImageFilterBar();
      break;
    default:
      break;
  }
}

// Brings the tool in line with a new active layer. In text state a non-text layer switches the
// shell to the brush tool; in draw or eraser state a text layer switches it to the text tool.
// Transform state rebuilds the quad, and layer-position state posts the layer's alpha.
void DrawView::onActiveLayerChanged() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  const int type = Doc_Layer_GetType(m_hCanvas, active);
  MainView* main = mainView();
  if (m_nState == kSketoraStateText) {
    if (type == DOC_LAYER_TEXT) {
      postTextState(active);
    } else if (main) {
      main->selectBrushTool();
    }
  } else if (m_nState == kSketoraStateTransform) {
    // Off first clears the layer's preview and resets rotation and pending; on then rebuilds the
    // quad from the layer's current bounds.
    setTransformMode(false);
    setTransformMode(true);
  } else if (m_nState == kSketoraStateLayerPos) {
    postLayerAlpha(active);
  }
  if (m_nState == kSketoraStateImage) {
    postImageFilterBar();
  } else if ((m_nState == kSketoraStateDraw || m_nState == kSketoraStateEraser) && type == DOC_LAYER_TEXT && main) {
    main->selectTextTool();
  }
}

// Posts the layer's alpha under "Alpha" for the layer-position bar.
void DrawView::postLayerAlpha(int layerID) {
  scene::Dictionary* payload = scene::Dictionary::create();
  payload->set("Alpha", scene::Integer::create(Doc_Layer_GetAlpha(m_hCanvas, layerID)));
  scene::NotificationCenter::shared().post("notificationLayerPosSetLayerAlpha", payload);
}

// ---- the transform quad ------------------------------------------------------------------------

void DrawView::showQuadSign(const quad::Quad& q, int handle) {
  // All five quad points are converted to view space for the temporary sign; handle picks the
  // highlighted handle, and -1 highlights none.
  quad::Quad v = q;
  for (quad::Point& p : v) p = toView(m_hCanvas, p);
  Doc_SetTempSign(m_hCanvas, 1, float(v[0].x), float(v[0].y), float(v[1].x), float(v[1].y), float(v[2].x),
                  float(v[2].y), float(v[3].x), float(v[3].y), float(v[4].x), float(v[4].y), handle);
}

// A quad the origin cannot be mapped onto leaves the preview as it was.
void DrawView::setPreview(const quad::Quad& to) {
  // The map always runs from m_ptQuadOrigin, not from the last preview, so repeated previews
  // replace each other rather than compound.
  const auto t = quad::GetTransformPoints3(m_ptQuadOrigin.data(), to.data());
  if (!t) return;
  Doc_Layer_SetPreviewTransform(m_hCanvas, Doc_Layer_GetActive(m_hCanvas), t->a, t->b, t->c, t->d, t->tx, t->ty);
}

// Turning on needs a readable bound rectangle for the active layer. When that fails, as when
// turning off, the sign is hidden, the preview is cleared and the mode ends false. Every path
// resets the rotation, the handle and the pending flag, then notifies the transform bar.
void DrawView::setTransformMode(bool on) {
  if (m_hCanvas) {
    DocumentGlScope scope;
    const int active = Doc_Layer_GetActive(m_hCanvas);
    int x = 0, y = 0, w = 0, h = 0;
    std::optional<quad::Quad> shown;
    if (on && Doc_GetBoundRect(m_hCanvas, active, &x, &y, &w, &h) >= 0) shown = quad::layerQuad(x, y, w, h);
    if (shown) {
      m_ptQuad = *shown;
      m_ptQuadOrigin = m_ptQuad;
      showQuadSign(m_ptQuad, -1);
      m_bTransformMode = true;
    } else {
      Doc_SetTempSign(m_hCanvas, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
      m_bTransformMode = false;
      Doc_Layer_ClearPreviewTransform(m_hCanvas, active);
    }
  } else {
    // Without a canvas only the flag drops; no sign or preview is touched.
    m_bTransformMode = false;
  }
  m_fRotation = 0;
  m_nSelectedHandle = -1;
  m_bTransformPending = false;
  scene::NotificationCenter::shared().post("notificationSetTransformBar");
}

// Each call rotates from m_ptQuad, so live calls with growing angles do not accumulate. A commit
// folds the angle into m_ptQuad and zeroes m_fRotation, so it sets no pending flag of its own.
void DrawView::rotateTransform(float degrees, bool commit) {
  if (!m_bTransformMode || !m_hCanvas) return;
  DocumentGlScope scope;
  const quad::Quad mapped = quad::rotated(m_ptQuad, degrees);
  if (commit) {
    m_ptQuad = mapped;
    m_fRotation = 0;
  } else {
    m_fRotation = degrees;
  }
  showQuadSign(mapped, -1);
  setPreview(mapped);
  if (rotated(m_fRotation)) m_bTransformPending = true;
}

void DrawView::translateTransform(float dx, float dy, bool commit) {
  if (!m_bTransformMode || !m_hCanvas) return;
  DocumentGlScope scope;
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
  if (w <= 0 || m_nInitialViewWidth <= 0) return;
  // s is the initial view width over the current one, so dx / s scales a view delta by zoom. With
  // an initial 1024 and a current 2048, s = 0.5, and a 10-point drag moves 20 units. Non-positive
  // widths return early, before any division.
  const double s = double(m_nInitialViewWidth) / w;
  quad::Quad moved = m_ptQuad;
  for (quad::Point& p : moved) p = {p.x + dx / s, p.y + dy / s};
  // Without a commit only the sign and preview move; m_ptQuad stays, so the next call starts from
  // the same base.
  if (commit) m_ptQuad = moved;
  showQuadSign(moved, -1);
  setPreview(moved);
  m_bTransformPending = true;
}

// A live rotation is folded in first, so the applied map includes it. If no map can be built, the
// transform stays pending.
void DrawView::applyTransform() {
  if (!m_bTransformPending || !m_hCanvas) return;
  DocumentGlScope scope;
  if (rotated(m_fRotation)) rotateTransform(m_fRotation, true);
  const auto t = quad::GetTransformPoints3(m_ptQuadOrigin.data(), m_ptQuad.data());
  if (!t) return;
  Doc_Layer_ApplyTransform(m_hCanvas, Doc_Layer_GetActive(m_hCanvas), t->a, t->b, t->c, t->d, t->tx, t->ty);
  // The layer now stands where the quad is: further drags start from here.
  m_ptQuadOrigin = m_ptQuad;
  m_bTransformPending = false;
}

// Applying keeps transform mode on with a fresh quad. setState then re-enters the current state;
// with nothing pending, it reruns that state's setup.
void DrawView::endTransform(bool apply) {
  if (apply) {
    applyTransform();
    setTransformMode(true);
  } else {
    setTransformMode(false);
  }
  setState(m_nState);
}

// Hit-tests in view space against the quad converted point by point; returns -1 without a canvas.
int DrawView::hitTestHandle(scene::Point p) {
  if (!m_hCanvas) return -1;
  DocumentGlScope scope;
  quad::Quad v = m_ptQuad;
  for (quad::Point& point : v) point = toView(m_hCanvas, point);
  return quad::hitTest(v, {p.x, p.y});
}

// ---- layer touches (move and transform) --------------------------------------------------------

quad::Quad DrawView::dragPreview(scene::Point p) const {
  // The delta is measured from the touch's start and scaled by the view rectangle over kCanvas,
  // with y negated as in the layer move offsets. m_ptQuad itself is unchanged until the touch
  // ends.
  const quad::Point d{(p.x - m_ptTouchBegin.x) * double(m_rcView.size.width) / kCanvas,
                      -(p.y - m_ptTouchBegin.y) * double(m_rcView.size.height) / kCanvas};
  return quad::dragHandle(m_ptQuad, m_nSelectedHandle, d);
}

void DrawView::onLayerTouchBegan(scene::Touch* touch) {
  const scene::Point p = convertToNodeSpace(touch->location());
  const int active = Doc_Layer_GetActive(m_hCanvas);
  // A hidden layer shows an alert and starts nothing: m_bMovingLayer stays false, so the following
  // moves and ends do nothing.
  if (Doc_Layer_IsVisible(m_hCanvas, active) == 0) {
    postShowAlert("The curent Layer is hidden", "Please set the layer visible!");
    return;
  }
  readViewRect();
  if (m_bTransformMode) {
    // A live rotation is committed first, so handles are hit against the rotated quad.
    if (rotated(m_fRotation)) rotateTransform(m_fRotation, true);
    m_nSelectedHandle = hitTestHandle(p);
    showQuadSign(m_ptQuad, m_nSelectedHandle);
    // A touch outside every handle leaves m_nSelectedHandle at -1, and the drag then does nothing
    // in transform mode.
    if (m_nSelectedHandle >= 0) m_ptTouchBegin = p;
    return;
  }
  m_bMovingLayer = true;
  m_ptTouchBegin = p;
  float q[2] = {p.x, p.y};
  Doc_ViewToCanvas(m_hCanvas, q);
  if (!m_bAutoSelection) return;
  // From the bottom up: each containing layer becomes active in turn, unless the active one
  // comes first.
  const int count = Doc_Layer_GetCount(m_hCanvas);
  for (int i = 0; i < count; ++i) {
    const int id = Doc_Layer_GetIDByOrder(m_hCanvas, i);
    int x = 0, y = 0, w = 0, h = 0;
    if (Doc_GetBoundRect(m_hCanvas, id, &x, &y, &w, &h) < 0) continue;
    if (!(q[0] > x && q[0] < x + w && q[1] > y && q[1] < y + h)) continue;
    if (id == Doc_Layer_GetActive(m_hCanvas)) break;
    Doc_Layer_SetActive(m_hCanvas, id);
    onActiveLayerChanged();
  }
}

void DrawView::onLayerTouchMoved(scene::Touch* touch) {
  const scene::Point p = convertToNodeSpace(touch->location());
  // A handle drag only redraws the sign while moving; the layer's preview follows at touch end.
  if (m_nSelectedHandle >= 0) {
    showQuadSign(dragPreview(p), -1);
    m_bTransformPending = true;
  } else if (m_bMovingLayer) {
    // Offsets are always taken from the touch's start, so each call replaces the move offset
    // instead of adding to it.
    const int dx = static_cast<int>((p.x - m_ptTouchBegin.x) * double(m_rcView.size.width) / kCanvas);
    const int dy = static_cast<int>((p.y - m_ptTouchBegin.y) * double(m_rcView.size.height) / kCanvas);
    Doc_Layer_SetMoveOffset(m_hCanvas, Doc_Layer_GetActive(m_hCanvas), dx, -dy);
  }
}

void DrawView::onLayerTouchEnded(scene::Touch* touch) {
  const scene::Point p = convertToNodeSpace(touch->location());
  if (m_nSelectedHandle >= 0) {
    m_ptQuad = dragPreview(p);
    showQuadSign(m_ptQuad, -1);
    setPreview(m_ptQuad);
    m_nSelectedHandle = -1;
    m_bTransformPending = true;
  } else if (m_bMovingLayer) {
    const int dx = static_cast<int>((p.x - m_ptTouchBegin.x) * double(m_rcView.size.width) / kCanvas);
    const int dy = static_cast<int>((p.y - m_ptTouchBegin.y) * double(m_rcView.size.height) / kCanvas);
    const int active = Doc_Layer_GetActive(m_hCanvas);
    Doc_Layer_SetMoveOffset(m_hCanvas, active, dx, -dy);
    int ox = 0, oy = 0;
    // The final delta is added to the stored offset, and an unreadable offset counts as zero. For
    // example, offset (5, 8) with dx 3 and dy 2 becomes (8, 6).
    if (Doc_Layer_GetOffset(m_hCanvas, active, &ox, &oy) < 0) ox = oy = 0;
    Doc_Layer_SetOffset(m_hCanvas, active, ox + dx, oy - dy);
    m_bMovingLayer = false;
    // The refresh is awaited before the touch returns.
    Doc_RefreshActiveLayer(m_hCanvas);
    Doc_WaitRefreshDone(m_hCanvas);
  }
}

// ---- text touches --------------------------------------------------------------------------------

// A window point (y up) to the canvas point under it, by the view rectangle last read.
scene::Point DrawView::canvasPointOfWindow(scene::Point p) const {
  const scene::Size visible = scene::Director::shared().visibleSize();
  const double x = m_rcView.origin.x, y = m_rcView.origin.y, w = m_rcView.size.width, h = m_rcView.size.height;
  const int cx = static_cast<int>(x + w * 0.5), cy = static_cast<int>(y + h * 0.5);
  return {float(static_cast<int>(cx + (p.x - visible.width * 0.5) * w / kCanvas)),
          float(static_cast<int>(cy + ((visible.height - p.y) - visible.height * 0.5) * h / kCanvas))};
}

void DrawView::onTextTouchBegan(scene::Touch* touch) {
  const float H = scene::Director::shared().visibleSize().height;
  const scene::Point p = convertToNodeSpace(touch->location());
  // The pan position is kept with y flipped so it grows downwards, matching the canvas point
  // conversion.
  m_ptPanCurrent = {p.x, H - p.y};
  m_ptPanStart = m_ptPanCurrent;
  readViewRect();
  const scene::Point q = canvasPointOfWindow(p);
  MainView* main = mainView();
  // Searches from the top down, so among overlapping text layers the one drawn on top is taken; a
  // touch on none shows the marker and posts default text settings.
  for (int i = Doc_Layer_GetCount(m_hCanvas) - 1; i >= 0; --i) {
    const int id = Doc_Layer_GetIDByOrder(m_hCanvas, i);
    if (Doc_Layer_GetType(m_hCanvas, id) != DOC_LAYER_TEXT) continue;
    int x = 0, y = 0, w = 0, h = 0;
    if (Doc_GetBoundRect(m_hCanvas, id, &x, &y, &w, &h) < 0) continue;
    if (!(q.x > x && q.x < x + w && q.y > y && q.y < y + h)) continue;
    if (main) {
      main->showTextSpacingMarker(p);
      main->removeTextSpacingMarker();
    }
    if (id != Doc_Layer_GetActive(m_hCanvas)) {
      Doc_Layer_SetActive(m_hCanvas, id);
      onActiveLayerChanged();
    }
    return;
  }
  if (main) main->showTextSpacingMarker(p);
  postDefaultTextState();
}

void DrawView::onTextTouchMoved(scene::Touch* touch) {
  MainView* main = mainView();
  // While the shell holds a spacing marker, drags and ends do nothing to the text.
  if (main && main->hasTextSpacingMarker()) return;
  const float H = scene::Director::shared().visibleSize().height;
  const scene::Point p = convertToNodeSpace(touch->location());
  m_ptPanCurrent = {p.x, H - p.y};
  // The delta runs since the previous move, because m_ptPanStart advances each step; all four
  // bezier points shift by it.
  const double dx = (m_ptPanCurrent.x - m_ptPanStart.x) * double(m_rcView.size.width) / kCanvas;
  const double dy = (m_ptPanCurrent.y - m_ptPanStart.y) * double(m_rcView.size.height) / kCanvas;
  readViewRect();
  TEXT_DRAWING_FORMAT f = getTextDrawingFormat(-1);
  f.BPx0 = float(f.BPx0 + dx), f.BPy0 = float(f.BPy0 + dy);
  f.BPx1 = float(f.BPx1 + dx), f.BPy1 = float(f.BPy1 + dy);
  f.BPx2 = float(f.BPx2 + dx), f.BPy2 = float(f.BPy2 + dy);
  f.BPx3 = float(f.BPx3 + dx), f.BPy3 = float(f.BPy3 + dy);
  // Set with 0, which leaves the step unlogged, and refreshed only when the format is accepted.
  if (Doc_Text_SetFormat(m_hCanvas, Doc_Layer_GetActive(m_hCanvas), &f, 0) >= 0) Doc_RefreshActiveLayer(m_hCanvas);
  m_ptPanStart = m_ptPanCurrent;
}

void DrawView::onTextTouchEnded(scene::Touch*) {
  MainView* main = mainView();
  if (main && main->hasTextSpacingMarker()) return;
  const int active = Doc_Layer_GetActive(m_hCanvas);
  if (Doc_Layer_GetType(m_hCanvas, active) != DOC_LAYER_TEXT) return;
  // The whole drag becomes one logged action.
  const TEXT_DRAWING_FORMAT f = Doc_Text_GetFormat(m_hCanvas, active);
  Doc_Text_SetFormat(m_hCanvas, active, &f, 1);
  postBezierPathPoints(active);
}

// ---- pan and colour pick -----------------------------------------------------------------------

void DrawView::onPanBegan(scene::Touch* touch) { panBegin(touch); }
void DrawView::onPanMoved(scene::Touch* touch) { panStep(touch); }
void DrawView::onPanEnded(scene::Touch* touch) { panEnd(touch); }

std::array<int, 3> DrawView::pickColorAt(scene::Point windowPoint) {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const scene::Size visible = scene::Director::shared().visibleSize();
  // Returns -1 in each channel when the viewport is smaller than 3 x 3 or the visible size is
  // empty; pickColor then does nothing.
  if (viewport[2] < 3 || viewport[3] < 3 || visible.width <= 0 || visible.height <= 0) return {-1, -1, -1};
  // Points to device pixels; the 3 x 3 block stays inside the framebuffer.
  const double sx = viewport[2] / double(visible.width), sy = viewport[3] / double(visible.height);
  // Scales points to device pixels and centres the block. At scale 2, x = 100 gives pixel 199, so
  // the block covers 199 to 201.
  const int x = std::clamp(static_cast<int>(windowPoint.x * sx - 1), 0, viewport[2] - 3);
  const int y = std::clamp(static_cast<int>(windowPoint.y * sy - 1), 0, viewport[3] - 3);
  GLubyte pixels[9 * 4] = {};
  // A row of three RGBA pixels is 12 bytes, a multiple of 4, so the 36-byte buffer is filled with
  // no padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(viewport[0] + x, viewport[1] + y, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  int sum[3] = {0, 0, 0};
  // Averages each colour channel over the nine pixels by integer division; alpha is ignored.
  for (int i = 0; i < 9; ++i)
    for (int c = 0; c < 3; ++c) sum[c] += pixels[i * 4 + c];
  return {sum[0] / 9, sum[1] / 9, sum[2] / 9};
}

void DrawView::pickColor(scene::Touch* touch) {
  const std::array<int, 3> rgb = pickColorAt(touch->location());
  if (rgb[0] < 0) return;
  if (MainView* main = mainView()) main->setColorPanelColor(rgb[0], rgb[1], rgb[2]);
}

// ---- dispatch ------------------------------------------------------------------------------------

// Every touch began closes the pop-up panels; then the tool state decides.
void DrawView::touchesBegan(scene::Set* touches) {
  scene::NotificationCenter::shared().post("notificationPopUpPanelDisappear");
  scene::Touch* touch = anyTouch(touches);
  if (!touch || !m_hCanvas) return;
  // Every handler below runs inside one DocumentGlScope.
  DocumentGlScope scope;
  switch (m_nState) {
    case kSketoraStateLayerPos:
    case kSketoraStateTransform: onLayerTouchBegan(touch); break;
    case kSketoraStateText: onTextTouchBegan(touch); break;
    case kSketoraStateCanvasZoom: onPanBegan(touch); break;
    case kSketoraStatePickColor: pickColor(touch); break;
    default: break;
  }
}

void DrawView::touchesMoved(scene::Set* touches) {
  scene::Touch* touch = anyTouch(touches);
  if (!touch || !m_hCanvas) return;
  DocumentGlScope scope;
  switch (m_nState) {
    case kSketoraStateLayerPos:
    case kSketoraStateTransform: onLayerTouchMoved(touch); break;
    case kSketoraStateText: onTextTouchMoved(touch); break;
    case kSketoraStateCanvasZoom: onPanMoved(touch); break;
    // Pick-colour state samples on every move and end too, so the panel follows the finger.
    case kSketoraStatePickColor: pickColor(touch); break;
    default: break;
  }
}

void DrawView::touchesEnded(scene::Set* touches) {
  scene::Touch* touch = anyTouch(touches);
  if (!touch || !m_hCanvas) return;
  DocumentGlScope scope;
  switch (m_nState) {
    case kSketoraStateLayerPos:
    case kSketoraStateTransform: onLayerTouchEnded(touch); break;
    case kSketoraStateText: onTextTouchEnded(touch); break;
    case kSketoraStateCanvasZoom: onPanEnded(touch); break;
    case kSketoraStatePickColor: pickColor(touch); break;
    default: break;
  }
}

// A cancel is handled as an end, so a cancelled layer move or text drag is still committed.
void DrawView::touchesCancelled(scene::Set* touches) { touchesEnded(touches); }
