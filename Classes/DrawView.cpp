/*
 * Builds the working and spare document paths and creates the painting canvas on the working
 * document, started from a copy when a path is given. Each frame it draws the visible part of the
 * canvas. It pans the canvas view with right-mouse drags or in fixed menu steps, runs undo and
 * redo, and registers and runs a plug-in module. Canvas calls from outside a frame run inside a
 * DocumentGlScope. The right-mouse handlers, moveView, postBezierPathPoints, undo, redo,
 * loadPlugin and runPlugin return early while there is no canvas.
 */
#include "DrawView.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "Corvelapi.h"
#include "Dictionary.h"
#include "Director.h"
#include "Float.h"
#include "DocumentGlScope.h"
#include "NotificationCenter.h"
#include "PathHelpers.h"
#include "Set.h"
#include "String.h"
#include "Touch.h"

namespace {

constexpr float kCanvas = float(DrawView::kCanvasSize);
constexpr int kMenuStep = 10;

// "<folder>/<stamp with six decimals>.skdb", whatever the locale.
std::string fixedDocumentPath(const std::string& folder, double stamp) {
  char text[64];
  // std::to_chars ignores the locale, so the decimal point is always a dot. If the text does not
  // fit, the name part is left empty.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, stamp, std::chars_format::fixed, 6);
  return folder + "/" + std::string(text, ec == std::errc() ? end : text) + ".skdb";
}

scene::Touch* onlyTouch(scene::Ref* touches) {
  // Anything other than a Set, or an empty set, gives null, and the mouse handlers then return.
  auto* set = dynamic_cast<scene::Set*>(touches);
  return set ? dynamic_cast<scene::Touch*>(set->anyObject()) : nullptr;
}

}  // namespace

DrawView::DrawView() {
  // Where the folder's links lead: a link the user removes while the program runs takes the path
  // away, not the document, which is still saved from where it is.
  std::error_code ec;
  // Resolves links in the part of the path that exists; on error the unresolved path is kept.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(workingDocumentPath(), ec);
  m_strWorkingDocument = ec ? workingDocumentPath() : resolved.string();
  m_strSpareDocument = fixedDocumentPath(getCachesDirectory(), 1374142160.0);
}

std::string DrawView::workingDocumentPath() { return fixedDocumentPath(getCachesDirectory(), 123123.0012); }

DrawView::~DrawView() {
  // Opened before closeCanvas so the textures and row button textures are freed in the view's
  // context. closeCanvas's own nested scope then changes nothing.
  DocumentGlScope scope;
  closeCanvas();
  m_rowButtonTextures = {};
}

DrawView* DrawView::create() {
  auto* view = new DrawView;
  if (!view->init()) {
    view->release();
    return nullptr;
  }
  return view;
}

bool DrawView::init() {
  if (!scene::Layer::init()) return false;
  setTouchEnabled(true);
  // The path overload with null starts a fresh empty working document.
  init(nullptr);
  return true;
}

void DrawView::init(const char* documentPath) {
  DocumentGlScope scope;
  m_bDocumentChanged = false;
  m_strDocumentPath.clear();
  const std::string package = getBundleResourcePath("brush", "dat");
  // A failed brush package is reported but not fatal; whether a canvas exists is decided by
  // Doc_CreateWithSize below.
  if (CR_Init(package.c_str()) == 0) std::fprintf(stderr, "tamlivo: the brush package \"%s\" could not be opened\n", package.c_str());
  std::printf("%s\n", m_strSpareDocument.c_str());
  std::fflush(stdout);

  // Reopening the working document itself must neither remove nor copy it.
  std::error_code ec;
  // equivalent sets ec and yields false when either file is missing, so a first run never counts
  // as in place.
  const bool inPlace = documentPath && std::filesystem::equivalent(documentPath, m_strWorkingDocument, ec);
  if (!inPlace) {
    RemoveFile(m_strWorkingDocument.c_str());
    if (documentPath) {
      CopyFile(documentPath, m_strWorkingDocument.c_str());
      // Opening the spare document copies it into the working one, then removes it.
      if (m_strSpareDocument == documentPath) RemoveFile(m_strSpareDocument.c_str());
    }
  }
  m_hCanvas = Doc_CreateWithSize(m_strWorkingDocument.c_str(), &DrawView::onDocumentCallback, -1024, -1024,
                                 kCanvasSize, kCanvasSize, kCanvasSize, kCanvasSize);
  // Without a canvas the brush stays null and the view rect keeps its last value.
  if (m_hCanvas) {
    m_pBrush = Doc_Brush_CreateFromPackage(m_hCanvas, "brush_1.bru");
    int x = 0, y = 0, w = 0, h = 0;
    Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
    m_rcView = scene::Rect(float(x), float(y), float(w), float(h));
    m_nInitialViewWidth = w;
    m_nInitialViewHeight = h;
  }
  m_strBackground = "null";
  setTransformMode(false);
}

void DrawView::closeCanvas() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  Doc_Brush_Destroy(m_hCanvas, m_pBrush);
  // The plug-in joins its worker in stop or release, before the canvas goes.
  Doc_Plugin_Stop(m_hCanvas, kPluginID);
  Doc_Plugin_Unregister(m_hCanvas, kPluginID);
  Doc_Destroy(m_hCanvas);
  CR_Uninit();
  m_hCanvas = nullptr;
  m_pBrush = nullptr;
  m_bPluginLoaded = false;
  m_bPluginRunning = false;
}

int DrawView::onDocumentCallback(int, int) { return 0; }

void DrawView::draw() {
  scene::Layer::draw();
  if (!m_hCanvas) return;
  const scene::Size visible = scene::Director::shared().visibleSize();
  const float W = visible.width, H = visible.height;
  const scene::Size content = contentSize();
  Doc_RefreshDisplay(m_hCanvas);
  // The refresh takes its steps in the frames: they must keep coming until it is done.
  if (Doc_IsRefreshing(m_hCanvas) == 1) scene::Director::shared().setNeedsDisplay();
  if (m_bTransformMode) {
    // Transform mode shows the whole canvas centred: in a 1024 x 768 window, left is -512 and
    // bottom is -640.
    const float left = (W - kCanvas) / 2, bottom = (H - kCanvas) / 2;
    Doc_DisplayRect(m_hCanvas, 0, 0, kCanvas, kCanvas, left, bottom, left + kCanvas, bottom + kCanvas);
  } else {
    // Otherwise the canvas's centre region of window size fills the content. For 1024 x 768, the
    // source runs from 512 to 1536 across and 640 to 1408 up, and is drawn top-aligned to the
    // window.
    const float sx = (kCanvas - W) / 2, sy = (kCanvas - H) / 2;
    Doc_DisplayRect(m_hCanvas, sx, sy, sx + W, sy + H, 0, H - content.height, content.width, H);
  }
}

void DrawView::postBezierPathPoints(int layerID) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
  m_rcView = scene::Rect(float(x), float(y), float(w), float(h));
  // A zero-sized view would divide by zero below.
  if (w == 0 || h == 0) return;
  const TEXT_DRAWING_FORMAT f = Doc_Text_GetFormat(m_hCanvas, layerID);
  const float points[4][2] = {{f.BPx0, f.BPy0}, {f.BPx1, f.BPy1}, {f.BPx2, f.BPy2}, {f.BPx3, f.BPy3}};
  const scene::Size visible = scene::Director::shared().visibleSize();
  const int cx = static_cast<int>(x + w * 0.5), cy = static_cast<int>(y + h * 0.5);
  scene::Dictionary* dict = scene::Dictionary::create();
  for (int i = 0; i < 4; ++i) {
    // Window y grows upward, canvas y downward.
    const int px = static_cast<int>((points[i][0] - cx) * kCanvas / w + visible.width * 0.5f);
    const int py = static_cast<int>(visible.height * 0.5f - (points[i][1] - cy) * kCanvas / h);
    const std::string key = "pointBezierPath_" + std::to_string(i);
    dict->set(key + "_x", scene::Float::create(float(px)));
    dict->set(key + "_y", scene::Float::create(float(py)));
  }
  scene::NotificationCenter::shared().post("notificationSetPointBezierPathPanel", dict);
}

// Panning: every step moves the view by the whole distance from where the drag began.
void DrawView::panBegin(scene::Touch* touch) {
  const float H = scene::Director::shared().visibleSize().height;
  const scene::Point p = convertToNodeSpace(touch->location());
  m_ptPanCurrent = {p.x, H - p.y};
  // The start point and the view rect read here stay fixed for the whole drag, so steps never
  // accumulate.
  m_ptPanStart = m_ptPanCurrent;
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
  m_rcView = scene::Rect(float(x), float(y), float(w), float(h));
}

void DrawView::panStep(scene::Touch* touch) {
  const float H = scene::Director::shared().visibleSize().height;
  const scene::Point p = convertToNodeSpace(touch->location());
  m_ptPanCurrent = {p.x, H - p.y};
  // Window points to view units: with a 1024-wide view, a 100-point drag moves it 50. The move is
  // subtracted so the picture follows the pointer.
  const float dx = (m_ptPanCurrent.x - m_ptPanStart.x) * m_rcView.size.width / kCanvas;
  const float dy = (m_ptPanCurrent.y - m_ptPanStart.y) * m_rcView.size.height / kCanvas;
  Doc_SetViewRect(m_hCanvas, static_cast<int>(m_rcView.origin.x - dx), static_cast<int>(m_rcView.origin.y - dy),
                  static_cast<int>(m_rcView.size.width), static_cast<int>(m_rcView.size.height));
}

void DrawView::panEnd(scene::Touch* touch) {
  // The final step is applied, then the rect is re-read so the next pan or move starts from it.
  panStep(touch);
  Doc_RefreshLayers(m_hCanvas);
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
  m_rcView = scene::Rect(float(x), float(y), float(w), float(h));
  const int active = Doc_Layer_GetActive(m_hCanvas);
  // When the active layer's type is 1, its path points have moved on screen and are posted again.
  if (Doc_Layer_GetType(m_hCanvas, active) == 1) postBezierPathPoints(active);
}

void DrawView::onRightMouseDown(scene::Ref* touches) {
  scene::Touch* touch = onlyTouch(touches);
  // panBegin, panStep and panEnd do not check the canvas themselves; these guards are the only
  // ones.
  if (!m_hCanvas || !touch) return;
  DocumentGlScope scope;
  panBegin(touch);
}

void DrawView::onRightMouseMove(scene::Ref* touches) {
  scene::Touch* touch = onlyTouch(touches);
  if (!m_hCanvas || !touch) return;
  DocumentGlScope scope;
  panStep(touch);
}

void DrawView::onRightMouseUp(scene::Ref* touches) {
  scene::Touch* touch = onlyTouch(touches);
  if (!m_hCanvas || !touch) return;
  DocumentGlScope scope;
  panEnd(touch);
}

void DrawView::moveView(int dx, int dy) {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetViewRect(m_hCanvas, &x, &y, &w, &h);
  m_rcView = scene::Rect(float(x), float(y), float(w), float(h));
  // Relative to the current view rect, which is also stored in m_rcView.
  Doc_SetViewRect(m_hCanvas, x + dx, y + dy, w, h);
}

// Left and up add 10 view units, right and down subtract 10.
void DrawView::canvasZoomLeft() { moveView(kMenuStep, 0); }
void DrawView::canvasZoomRight() { moveView(-kMenuStep, 0); }
void DrawView::canvasZoomUp() { moveView(0, kMenuStep); }
void DrawView::canvasZoomDown() { moveView(0, -kMenuStep); }

void DrawView::readLayerState() {
  m_nActiveLayerID = Doc_Layer_GetActive(m_hCanvas);
  m_nActiveLayerOrder = Doc_Layer_GetOrder(m_hCanvas, m_nActiveLayerID);
  m_nLayerCount = Doc_Layer_GetCount(m_hCanvas);
}

void DrawView::postBackground(bool onlyWhenChanged) {
  char name[DOC_STRING_MAX] = "null";
  // A negative result falls back to "null", the same text used without a canvas.
  if (m_hCanvas && Doc_GetBackground(m_hCanvas, name) < 0) std::snprintf(name, sizeof name, "null");
  // Undo and redo pass true so an unchanged background is not reposted; a new or opened document
  // always posts.
  if (onlyWhenChanged && m_strBackground == name) return;
  m_strBackground = name;
  scene::NotificationCenter::shared().post("notificationSetBackgroundCell", scene::String::create(m_strBackground));
}

void DrawView::undo() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  Doc_UndoStroke(m_hCanvas);
  // Undo and redo can add, remove or reorder layers, so the cached layer state and the layer table
  // are refreshed.
  readLayerState();
  postBackground(true);
  scene::NotificationCenter::shared().post("notificationTableViewReload");
}

void DrawView::redo() {
  if (!m_hCanvas) return;
  DocumentGlScope scope;
  Doc_RedoStroke(m_hCanvas);
  readLayerState();
  postBackground(true);
  scene::NotificationCenter::shared().post("notificationTableViewReload");
}

int DrawView::loadPlugin(SK_PLUGIN_MODULE module, void* parentWindow) {
  if (!m_hCanvas) return -1;
  DocumentGlScope scope;
  const int result = Doc_Plugin_Register(m_hCanvas, module, parentWindow);
  // Only a result of 0 counts as loaded.
  m_bPluginLoaded = result == 0;
  return result;
}

int DrawView::runPlugin(int pluginID) {
  if (!m_hCanvas) return -1;
  DocumentGlScope scope;
  Doc_Plugin_Run(m_hCanvas, pluginID);
  // Any id is run, but only kPluginID after a successful load marks the plug-in running. The
  // result is 0 whenever there is a canvas.
  if (m_bPluginLoaded && pluginID == kPluginID) m_bPluginRunning = true;
  return 0;
}

void DrawView::onTabletPressure(scene::Ref* pressure) {
  // Values other than Float are ignored, and the list only grows here.
  if (auto* value = dynamic_cast<scene::Float*>(pressure)) m_pressures.push_back(value->value());
}

