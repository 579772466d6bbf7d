/*
 * Builds the top scene layer around one DrawView and forwards the host's document, zoom, export,
 * plug-in and undo calls to it. Each call does nothing, or returns empty, false or -1, when the
 * draw view could not be made. Pictures and background images are first copied into the documents
 * folder under a name made from the current time, and only regular files are accepted. Views are
 * made with create, which releases one whose init fails.
 */
#include "MainView.h"

#include <charconv>
#include <filesystem>

#include "BackgroundPanel.h"
#include "Bridges.h"
#include "BrushesBar.h"
#include "Director.h"
#include "DrawView.h"
#include "PathHelpers.h"

namespace {

// Copying a FIFO or a device would block the main thread.
bool isRegularFile(const char* path) {
  std::error_code ec;
  return path && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

MainView* MainView::create() {
  auto* view = new MainView;
  // On failure the half-built view is released here, so callers get either a ready view or null.
  if (!view->init()) {
    view->release();
    return nullptr;
  }
  return view;
}

bool MainView::init() {
  if (!scene::Layer::init()) return false;
  const scene::Director& director = scene::Director::shared();
  const scene::Size visible = director.visibleSize();
  // A failed DrawView::create still lets init succeed: the layer runs with a null draw view and
  // skips the tool builder.
  m_pDrawView = DrawView::create();
  if (m_pDrawView) {
    m_pDrawView->setPosition(director.visibleOrigin());
    m_pDrawView->setContentSize(visible);
    m_pDrawView->setLayerRowSize(200, 50);
    addChild(m_pDrawView, 0);
  }
  // The members must exist before the observers bind their values.
  if (m_pDrawView) runToolBuilder();
  addObservers();
  // The strip of the property bars along the top.
  postAddMouseTrackingArea("PropertyBar", 0, visible.height - 50, visible.width, 50);
  return true;
}

MainView::~MainView() {
  removeObservers();
  removeAllChildren(true);
  releaseToolMembers();
  releasePlaybackMembers();
  // Its destructor closes the canvas and, with it, the plug-in.
  if (m_pDrawView) m_pDrawView->release();
  m_pDrawView = nullptr;
}

void MainView::setViewSize(scene::Size size) {
  setContentSize(size);
  if (m_pDrawView) m_pDrawView->setContentSize(size);
}

// Example: documents "/d", t 12.5 and source "/a/p.png" give "/d/12.500000.png".
std::string MainView::importedImagePath(std::string_view documents, double t, std::string_view source) {
  // Fixed notation with six decimals, whatever the locale.
  char stamp[64];
  const auto [end, ec] = std::to_chars(stamp, stamp + sizeof stamp, t, std::chars_format::fixed, 6);
  std::string path(documents);
  path += '/';
  // If to_chars fails, the stamp is empty and the path is documents, '/' and the extension.
  path.append(stamp, ec == std::errc() ? end : stamp);
  const std::size_t dot = source.rfind('.');
  // The extension is kept only when no '/' follows the last dot, so "/a.b/file" gets none.
  if (dot != std::string_view::npos && source.find('/', dot) == std::string_view::npos) path += source.substr(dot);
  return path;
}

void MainView::newImage() {
  if (!m_pDrawView) return;
  m_pDrawView->newImage();
  if (m_pBrushesBar) m_pBrushesBar->applySelectedBrush();
}

bool MainView::openDocument(const char* path) {
  if (!m_pDrawView || !m_pDrawView->openDocument(path)) return false;
  // The brush tool and brush are set again only after a successful open.
  selectBrushTool();
  if (m_pBrushesBar) m_pBrushesBar->applySelectedBrush();
  if (m_pBackgroundPanel) m_pBackgroundPanel->setZoomValue(-1.0f);
  return true;
}

bool MainView::importImage(const char* path) {
  if (!m_pDrawView) return false;
  const std::optional<ImportedPicture> picture = prepareImport(path);
  return picture && importPicture(*picture);
}

std::optional<ImportedPicture> MainView::prepareImport(const char* path) {
  if (!isRegularFile(path)) return std::nullopt;
  const std::string copy = importedImagePath(getDocumentsDirectory(), getTimeIntervalSince1970(), path);
  // The picture is decoded from the copy in the documents folder, not from the source path.
  if (!CopyFile(path, copy.c_str())) return std::nullopt;
  return DrawView::decodeImport(copy.c_str(), false);
}

bool MainView::importPicture(const ImportedPicture& picture) {
  return m_pDrawView && m_pDrawView->importPicture(picture);
}

void MainView::importBackgroundImage(const char* path) {
  if (!m_pDrawView || !isRegularFile(path)) return;
  const std::string copy = importedImagePath(getDocumentsDirectory(), getTimeIntervalSince1970(), path);
  CopyFile(path, copy.c_str());
  std::error_code ec;
  // The copy's result is not checked here. The background is set only when a file exists at the
  // copy's path.
  if (std::filesystem::exists(copy, ec)) m_pDrawView->setBackgroundImage(copy.c_str(), 0, 0);
}

void MainView::clearLayer() {
  if (m_pDrawView) m_pDrawView->clearLayer();
}

std::string MainView::getDocumentPath() const { return m_pDrawView ? m_pDrawView->getDocumentPath() : std::string(); }

void MainView::setDocumentPath(const char* path) {
  if (m_pDrawView) m_pDrawView->setDocumentPath(path);
}

std::string MainView::getWorkingDocumentPath() const {
  return m_pDrawView ? m_pDrawView->getWorkingDocumentPath() : std::string();
}

bool MainView::getDocumentChanged() const { return m_pDrawView && m_pDrawView->getDocumentChanged(); }

void MainView::setDocumentChanged(bool changed) {
  if (m_pDrawView) m_pDrawView->setDocumentChanged(changed);
}

void MainView::canvasZoomLeft() {
  if (m_pDrawView) m_pDrawView->canvasZoomLeft();
}

void MainView::canvasZoomRight() {
  if (m_pDrawView) m_pDrawView->canvasZoomRight();
}

void MainView::canvasZoomUp() {
  if (m_pDrawView) m_pDrawView->canvasZoomUp();
}

void MainView::canvasZoomDown() {
  if (m_pDrawView) m_pDrawView->canvasZoomDown();
}

void MainView::exportAll(std::uint8_t* buffer, int* width, int* height, std::string* path) {
  if (m_pDrawView) m_pDrawView->exportAll(buffer, width, height, path);
}

void MainView::endTransform(bool apply) {
  if (m_pDrawView) m_pDrawView->endTransform(apply);
}

// Without a draw view, plug-in calls return -1.
int MainView::loadPlugin(SK_PLUGIN_MODULE module, void* parentWindow) {
  return m_pDrawView ? m_pDrawView->loadPlugin(module, parentWindow) : -1;
}

int MainView::runPlugin(int pluginID) { return m_pDrawView ? m_pDrawView->runPlugin(pluginID) : -1; }

// The sender is ignored. Undo and redo go straight to the draw view.
void MainView::onUndo(scene::Ref*) {
  if (m_pDrawView) m_pDrawView->undo();
}

void MainView::onRedo(scene::Ref*) {
  if (m_pDrawView) m_pDrawView->redo();
}
