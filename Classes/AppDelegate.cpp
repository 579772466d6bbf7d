/*
 * Runs the scene side of the application and is the only path from outside into the main view.
 * Launch wires the director to the painting view's GLView, builds a main view and runs a scene
 * that holds it. Nearly every other method forwards to `m_mainView` and falls back to a neutral
 * result when it is null. `releaseMainView` ends ownership; the destructor calls it too, but by
 * then the controller has normally done so already.
 */
#include "AppDelegate.h"

#include <utility>

#include "Director.h"
#include "DrawView.h"
#include "GLView.h"
#include "MainView.h"
#include "NotificationCenter.h"
#include "Scene.h"

// `m_view` is a reference, so the GLView must outlive this object.
AppDelegate::AppDelegate(scene::GLView& view) : m_view(view) {}

// When the controller has already released the main view, `m_mainView` is null here and this
// returns at once, with no GL context needed.
AppDelegate::~AppDelegate() { releaseMainView(); }

// The scene layer has no projection, content scale or statistics to set: 2D, 1.0 and off are
// what it does.
bool AppDelegate::applicationDidFinishLaunching() {
  scene::Director& director = scene::Director::shared();
  // The director needs its GL view before `runWithScene`, which draws through it.
  director.setOpenGLView(&m_view);
  const scene::Size frame = m_view.frameSize();
  // The design resolution equals the frame size, so design coordinates match the frame: an 800 by
  // 600 frame gives an 800 by 600 design.
  m_view.setDesignResolution(frame.width, frame.height);
  // 1.0 / 30 is about 0.0333 s, which matches the painting view's 33 ms frame timer.
  setAnimationInterval(1.0 / 30);
  // If `create` yields null, the scene still runs, empty, and every forwarding method below
  // returns its default.
  m_mainView = MainView::create();
  scene::Scene* scene = scene::Scene::create();
  if (m_mainView) scene->addChild(m_mainView);
  director.runWithScene(scene);
  return true;
}

// While the director is stopped, `CIEAGLView::tick` returns early, so nothing advances or paints.
void AppDelegate::applicationDidEnterBackground() { scene::Director::shared().stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { scene::Director::shared().startAnimation(); }

// A second call, or a call after a failed create, does nothing.
void AppDelegate::releaseMainView() {
  if (!m_mainView) return;
  // Removing with clean-up first lets the scene drop its own hold before ours is released.
  m_mainView->removeFromParent(true);
  // `std::exchange` nulls the member before `release` runs, so anything reached from the release
  // sees no main view.
  std::exchange(m_mainView, nullptr)->release();
}

void AppDelegate::viewResized(scene::Size size) {
  // Without a main view the new size is dropped; nothing stores it for a later main view.
  if (m_mainView) m_mainView->setViewSize(size);
}

// Null when either the main view or its document view is missing.
DrawView* AppDelegate::drawView() const { return m_mainView ? m_mainView->drawView() : nullptr; }

bool AppDelegate::hasCanvas() const {
  // Each step short-circuits, so a missing main view or document view gives false without touching
  // the next.
  return m_mainView && m_mainView->drawView() && m_mainView->drawView()->hasCanvas();
}

bool AppDelegate::isPluginRunning() const {
  return m_mainView && m_mainView->drawView() && m_mainView->drawView()->isPluginRunning();
}

// Undo and redo do not depend on the main view: the notification is posted even when none exists.
void AppDelegate::undo() { scene::NotificationCenter::shared().post("notificationUndo"); }

void AppDelegate::redo() { scene::NotificationCenter::shared().post("notificationRedo"); }

void AppDelegate::newImage() {
  if (m_mainView) m_mainView->newImage();
}
// A missing main view reads as a failed open, the same as a failed open by the main view itself.
bool AppDelegate::openDocument(const char* path) { return m_mainView && m_mainView->openDocument(path); }
bool AppDelegate::importImage(const char* path) { return m_mainView && m_mainView->importImage(path); }
bool AppDelegate::importPicture(const ImportedPicture& picture) {
  return m_mainView && m_mainView->importPicture(picture);
}
void AppDelegate::importBackgroundImage(const char* path) {
  if (m_mainView) m_mainView->importBackgroundImage(path);
}
void AppDelegate::clearLayer() {
  if (m_mainView) m_mainView->clearLayer();
}
// An empty string, not an error, when there is no main view.
std::string AppDelegate::getDocumentPath() const { return m_mainView ? m_mainView->getDocumentPath() : std::string(); }
void AppDelegate::setDocumentPath(const char* path) {
  if (m_mainView) m_mainView->setDocumentPath(path);
}
std::string AppDelegate::getWorkingDocumentPath() const {
  return m_mainView ? m_mainView->getWorkingDocumentPath() : std::string();
}
void AppDelegate::setDocumentChanged(bool changed) {
  if (m_mainView) m_mainView->setDocumentChanged(changed);
}
// Without a main view the document counts as unchanged.
bool AppDelegate::getDocumentChanged() const { return m_mainView ? m_mainView->getDocumentChanged() : false; }
void AppDelegate::canvasZoomLeft() {
  if (m_mainView) m_mainView->canvasZoomLeft();
}
void AppDelegate::canvasZoomRight() {
  if (m_mainView) m_mainView->canvasZoomRight();
}
void AppDelegate::canvasZoomUp() {
  if (m_mainView) m_mainView->canvasZoomUp();
}
void AppDelegate::canvasZoomDown() {
  if (m_mainView) m_mainView->canvasZoomDown();
}
void AppDelegate::selectZoomTool() {
  if (m_mainView) m_mainView->selectZoomTool();
}
// -1 signals no main view, the same value `runPlugin` uses below.
int AppDelegate::loadPlugin(SK_PLUGIN_MODULE module, void* parentWindow) {
  return m_mainView ? m_mainView->loadPlugin(module, parentWindow) : -1;
}
int AppDelegate::runPlugin(int pluginID) { return m_mainView ? m_mainView->runPlugin(pluginID) : -1; }
void AppDelegate::showToolPanel(bool shown) {
  if (m_mainView) m_mainView->showToolPanel(shown);
}
void AppDelegate::showColorPanel(bool shown) {
  if (m_mainView) m_mainView->showColorPanel(shown);
}
void AppDelegate::showLayerPanel(bool shown) {
  if (m_mainView) m_mainView->showLayerPanel(shown);
}
void AppDelegate::showPropertyBar(bool shown) {
  if (m_mainView) m_mainView->showPropertyBar(shown);
}
// Without a main view every panel reads as hidden.
bool AppDelegate::isToolPanelShown() const { return m_mainView ? m_mainView->isToolPanelShown() : false; }
bool AppDelegate::isColorPanelShown() const { return m_mainView ? m_mainView->isColorPanelShown() : false; }
bool AppDelegate::isLayerPanelShown() const { return m_mainView ? m_mainView->isLayerPanelShown() : false; }
bool AppDelegate::isPropertyBarShown() const { return m_mainView ? m_mainView->isPropertyBarShown() : false; }
void AppDelegate::selectSelectionTool() {
  if (m_mainView) m_mainView->selectSelectionTool();
}
void AppDelegate::selectBrushTool() {
  if (m_mainView) m_mainView->selectBrushTool();
}
void AppDelegate::selectEraserTool() {
  if (m_mainView) m_mainView->selectEraserTool();
}
void AppDelegate::selectTextTool() {
  if (m_mainView) m_mainView->selectTextTool();
}
void AppDelegate::selectEffectTool() {
  if (m_mainView) m_mainView->selectEffectTool();
}
void AppDelegate::selectPlaybackTool() {
  if (m_mainView) m_mainView->selectPlaybackTool();
}
void AppDelegate::selectPickColorTool() {
  if (m_mainView) m_mainView->selectPickColorTool();
}
void AppDelegate::endTransform(bool apply) {
  if (m_mainView) m_mainView->endTransform(apply);
}
// Without a main view the out-parameters are left exactly as the caller passed them.
void AppDelegate::exportAll(std::uint8_t* buffer, int* width, int* height, std::string* path) {
  if (m_mainView) m_mainView->exportAll(buffer, width, height, path);
}
