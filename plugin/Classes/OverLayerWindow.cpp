/*
 * Keeps a transparent child widget at its parent painting view's size by filtering the parent's
 * resize events, and keeps the single content view stretched over itself in resizeEvent.
 * setContentView reparents the given view into the overlay and shows it.
 */
#include "OverLayerWindow.h"

#include <QEvent>
#include <QResizeEvent>

OverLayerWindow::OverLayerWindow(QWidget* paintingView) : QWidget(paintingView) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
  setMouseTracking(true);
  if (paintingView) {
    setGeometry(paintingView->rect());
    paintingView->installEventFilter(this);
  }
}

void OverLayerWindow::setContentView(QWidget* view) {
  m_contentView = view;
  if (!view) return;
  view->setParent(this);
  view->setGeometry(rect());
  view->show();
}

bool OverLayerWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only the painting view's resize is acted on; every event still passes on unchanged.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    resize(static_cast<QResizeEvent*>(event)->size());
  }
  return QWidget::eventFilter(watched, event);
}

void OverLayerWindow::resizeEvent(QResizeEvent* event) {
  // Skipped once the content view has been given another parent.
  if (m_contentView && m_contentView->parentWidget() == this) m_contentView->setGeometry(rect());
  QWidget::resizeEvent(event);
}
