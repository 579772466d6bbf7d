// ImageMattingView: mouse handling, and the views it links (marker, result view, tutorial).

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWheelEvent>

#include "DocumentGlScope.h"
#include "HelpWindow.h"
#include "ImageMattingView.h"
#include "LoadBundleImage.h"
#include "RectangleMarkerView.h"
#include "SavePanelController.h"
#include "ScribbleView.h"
#include "ShowImageView.h"
#include "WindowNotificationCenter.h"

ScribbleView* ImageMattingView::scribbleView() const { return m_scribbleView; }
RectangleMarkerView* ImageMattingView::rectangleMarkerView() const { return m_rectangleMarkerView; }
QMessageBox* ImageMattingView::alert() const { return m_alert; }

// ---- working views -------------------------------------------------------------------------------

void ImageMattingView::buildWorkingViews() {
  // The marker sits on the scribble pane, and it and the scribble view are linked both ways only
  // when the scribble view already exists, so that view must be built first.
  auto* marker = new RectangleMarkerView(m_scribblePane);
  m_rectangleMarkerView = marker;
  if (m_scribbleView) {
    marker->setScribbleView(m_scribbleView);
    m_scribbleView->setRectangleMarkerView(marker);
  }

  // Same size as the scribble view, so one image rectangle serves both.
  auto* result = new ShowImageView(m_resultPane);
  m_showImageView = result;
  result->buildControls(m_controlBarRight);
  if (m_scribbleView) {
    result->setScribbleView(m_scribbleView);
    m_scribbleView->setShowImageView(result);
  }
  // The save panel is made only here, after the result view it serves; onSave and
  // onCopyToClipboard use it without a check, so this must run before them.
  m_savePanel = new SavePanelController(this, result, this);
}

bool ImageMattingView::markerMovable() const {
  // True only while the marker exists, is shown and is in move mode.
  return m_rectangleMarkerView && m_rectangleMarkerView->isVisible() && m_rectangleMarkerView->isCanMove();
}

void ImageMattingView::setMarkerVisible(bool visible) {
  if (m_rectangleMarkerView) m_rectangleMarkerView->setVisible(visible);
}

void ImageMattingView::onMoveRectangle() {
  if (!m_rectangleMarkerView) return;
  // Each click flips move mode; the button shows mat-move-a.png while it is on, and the scribble
  // view then sets its cursor again for the new mode.
  const bool canMove = !m_rectangleMarkerView->isCanMove();
  m_rectangleMarkerView->setCanMove(canMove);
  setButtonImage(m_moveRectangleBtn, canMove ? QStringLiteral("mat-move-a.png") : QStringLiteral("mat-move.png"));
  if (m_scribbleView) m_scribbleView->setCursor();
}

void ImageMattingView::onTutorial() { showHelpWindow(/*withCheckBox=*/false); }

void ImageMattingView::showHelpWindow(bool withCheckBox) { HelpWindow::showOver(window(), withCheckBox); }

// ---- mouse ---------------------------------------------------------------------------------------

void ImageMattingView::forwardToPaintingView(QMouseEvent* event) {
  QWidget* painting = paintingView();
  if (!painting) return;
  const QPointF global = event->globalPosition();
  // The copy's local and window positions are recomputed from the global position, because the
  // original's are relative to this view; button, buttons, modifiers and device are kept.
  QMouseEvent copy(event->type(), painting->mapFromGlobal(global), painting->window()->mapFromGlobal(global), global,
                   event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
  QCoreApplication::sendEvent(painting, &copy);
}

void ImageMattingView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The flag marks a right drag under way, so later moves are forwarded as drags.
    m_bRightMouseDown = true;
    forwardToPaintingView(event);
  }
  // Left presses go nowhere: the painting view under the plug-in must not paint.
  event->accept();
}

void ImageMattingView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::RightButton) {
    // A right drag whose press this view never saw gets a made-up press first, so the painting
    // view sees a press before any move; this move itself is not forwarded.
    if (!m_bRightMouseDown) {
      m_bRightMouseDown = true;
      QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(), event->globalPosition(),
                        Qt::RightButton, event->buttons(), event->modifiers(), event->pointingDevice());
      forwardToPaintingView(&press);
    } else {
      forwardToPaintingView(event);
      // After each forwarded right-drag move, the scribble view recomputes its image rectangle
      // inside a DocumentGlScope, and changeGrabcutViewFrame is posted.
      if (m_scribbleView) {
        DocumentGlScope scope;
        m_scribbleView->changeShowImageRect();
      }
      WindowNotificationCenter::shared().post("changeGrabcutViewFrame");
    }
    event->accept();
    return;
  }
  if (event->buttons() & Qt::LeftButton) {
    // A handle dragged off the marker ends its drag here.
    if (m_rectangleMarkerView && m_rectangleMarkerView->getResponserViewTag() != -1) {
      // A tag other than -1 means a handle press is under way; every handle hears mouseRangeOut,
      // but only the one with a press under way ends it.
      WindowNotificationCenter::shared().post("mouseRangeOut");
    }
    event->accept();
    return;
  }
  // Moves with neither the left nor the right button held are ignored, so they climb to parent
  // widgets.
  event->ignore();
}

void ImageMattingView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    forwardToPaintingView(event);
    // Clearing the flag makes the next right drag begin with a forwarded press again.
    m_bRightMouseDown = false;
  } else if (event->button() == Qt::LeftButton && m_scribbleView && m_scribbleView->beResponsingMouseEvents()) {
    // A stroke released outside the scribble view still ends.
    DocumentGlScope scope;
    m_scribbleView->mouseUp(event);
  }
  event->accept();
}

// Wheel events are accepted and dropped, so they do not climb to parent widgets.
void ImageMattingView::wheelEvent(QWheelEvent* event) { event->accept(); }

// ---- result view ---------------------------------------------------------------------------------

ShowImageView* ImageMattingView::showImageView() const { return m_showImageView; }

void ImageMattingView::hideResultBlurType(bool hide) {
  if (m_showImageView) m_showImageView->hideBlurType(hide);
}

void ImageMattingView::onSave() { m_savePanel->onSave(); }
void ImageMattingView::onCopyToClipboard() { m_savePanel->onCopyToClipboard(); }
