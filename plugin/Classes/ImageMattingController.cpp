/*
 * Runs and stops the controller. run creates the overlay and the main view only once, then
 * schedules addView and showHelpWindow on single-shot timers. stop hides both and detaches the
 * view from the overlay, keeping both alive for the next run. undo and redo forward to the
 * document's stroke history inside a DocumentGlScope. The QPointers let the destructor delete only
 * the views that their Qt parents have not already taken.
 */
#include "ImageMattingController.h"

#include <QMainWindow>
#include <QSettings>
#include <QTimer>

#include "DocumentGlScope.h"
#include "HelpWindow.h"
#include "ImageMattingView.h"
#include "OverLayerWindow.h"
#include "PhotoResizeFolder.h"

namespace {

// Seconds are rounded to the nearest millisecond: 0.05 gives 50 and 0.8 gives 800.
int milliseconds(double seconds) { return static_cast<int>(seconds * 1000 + 0.5); }

}  // namespace

ImageMattingController::ImageMattingController() = default;

ImageMattingController::~ImageMattingController() {
  // Whatever the painting view has not taken with it.
  delete m_imageMattingView.data();
  delete m_overLayerWindow.data();
  // The working folder is removed only here, not at stop.
  removePhotoResizeFolder();
}

OverLayerWindow* ImageMattingController::overLayerWindow() const { return m_overLayerWindow; }
ImageMattingView* ImageMattingController::imageMattingView() const { return m_imageMattingView; }

QWidget* ImageMattingController::paintingView() const {
  if (auto* window = qobject_cast<QMainWindow*>(parentWindow())) return window->centralWidget();
  return nullptr;
}

void ImageMattingController::run() {
  SketoraPluginBase::run();
  loadViews();
}

void ImageMattingController::stop() {
  SketoraPluginBase::stop();
  unloadView();
}

void ImageMattingController::undo(myeventinfo* event) {
  SketoraPluginBase::undo(event);
  DocumentGlScope scope;
  // The scope lasts until the method returns, so it spans the stroke call.
  Doc_UndoStroke(static_cast<CANVAS_HANDLE>(m_SKContext));
}

void ImageMattingController::redo(myeventinfo* event) {
  SketoraPluginBase::redo(event);
  DocumentGlScope scope;
  Doc_RedoStroke(static_cast<CANVAS_HANDLE>(m_SKContext));
}

void ImageMattingController::loadViews() {
  QWidget* painting = paintingView();
  // Without a painting view no overlay is made. The main view is then created with a null parent
  // and stays a hidden top-level widget.
  if (!m_overLayerWindow && painting) m_overLayerWindow = new OverLayerWindow(painting);
  if (!m_imageMattingView) {
    m_imageMattingView = new ImageMattingView(m_overLayerWindow);
    m_imageMattingView->hide();
    if (painting) m_imageMattingView->setGeometry(painting->rect());
    m_imageMattingView->addTrackingArea();
    m_imageMattingView->setSKContext(m_SKContext);
  }
  // Both timers start on every run, even when the views already exist. Using this as the context
  // cancels them if the controller is deleted first.
  QTimer::singleShot(milliseconds(kAddViewDelay), this, &ImageMattingController::addView);
  QTimer::singleShot(milliseconds(kHelpWindowDelay), this, &ImageMattingController::showHelpWindow);
}

void ImageMattingController::addView() {
  // A stop before the delay has passed leaves the view off.
  if (!m_bActive || !m_overLayerWindow || !m_imageMattingView) return;
  if (QWidget* painting = paintingView()) m_overLayerWindow->setGeometry(painting->rect());
  // Shown with its content, not at run: shown empty it would cost a whole-window composition
  // over the painting view that delays the main view's first frame.
  m_overLayerWindow->show();
  m_overLayerWindow->raise();
  m_overLayerWindow->setContentView(m_imageMattingView);
  m_overLayerWindow->update();
}

void ImageMattingController::showHelpWindow() {
  if (!m_bActive) return;
  // The same key as HelpWindow::kHideKey, which the tutorial's check box writes.
  if (QSettings().value(QStringLiteral("hideHelpWindow")).toBool()) return;
  HelpWindow::showOver(parentWindow(), /*withCheckBox=*/true);
}

void ImageMattingController::unloadView() {
  if (m_imageMattingView) {
    m_imageMattingView->hide();
    // The view is detached only while the overlay still holds it, so any other content view is
    // left in place.
    if (m_overLayerWindow && m_overLayerWindow->contentView() == m_imageMattingView) {
      m_overLayerWindow->setContentView(nullptr);
    }
  }
  if (m_overLayerWindow) m_overLayerWindow->hide();
}
