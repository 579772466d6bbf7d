// Mouse, wheel and entry events, cursors, tools, modes, undo, zoom and the blur-type presets.
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include <cmath>

#include "ContourImageView.h"
#include "DocumentGlScope.h"
#include "ResourceLocator.h"
#include "ScribbleView.h"

namespace {

// A cursor from the plug-in's images; the current cursor stays when the image is missing.
std::optional<QCursor> bundleCursor(const char* name, int hotX, int hotY) {
  const auto path = bundle::findResource(name);
  if (path.empty()) return std::nullopt;
  QPixmap pixmap(QString::fromStdString(path.string()));
  if (pixmap.isNull()) return std::nullopt;
  return QCursor(pixmap, hotX, hotY);
}

// The eraser's circle, as large as its dabs on the screen.
QCursor eraserCursor(double diameter) {
  const int side = std::max(3, int(std::ceil(diameter)) + 2);
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
  painter.end();
  return QCursor(pixmap, int(diameter / 2), int(diameter / 2));
}

}  // namespace

// ---- strokes --------------------------------------------------------------------------------------

void ScribbleView::mouseDown(const QMouseEvent* event) {
  // The import replaces the layers a stroke would go to.
  if (isImporting() || (m_importPending && m_importPending())) return;
  DocumentGlScope scope;
  syncLayout();
  m_engine->mouseDown(windowPoint(event->globalPosition()));
}

void ScribbleView::mouseDragged(const QMouseEvent* event) {
  DocumentGlScope scope;
  syncLayout();
  m_engine->mouseDragged(windowPoint(event->globalPosition()));
}

void ScribbleView::mouseUp(const QMouseEvent* event) {
  DocumentGlScope scope;
  syncLayout();
  m_engine->mouseUp(windowPoint(event->globalPosition()));
}

bool ScribbleView::beResponsingMouseEvents() const { return m_engine->beResponsingMouseEvents(); }

void ScribbleView::mousePressEvent(QMouseEvent* event) {
  // Other buttons go on to the views beneath (the right button pans).
  if (event->button() != Qt::LeftButton) return event->ignore();
  mouseDown(event);
}

void ScribbleView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return event->ignore();
  mouseDragged(event);
}

void ScribbleView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  mouseUp(event);
}

// ---- wheel ----------------------------------------------------------------------------------------

void ScribbleView::scrollWheel(const QWheelEvent* event) {
  DocumentGlScope scope;
  syncLayout();
  // One notch (120 eighths of a degree) is a delta of 1: +0.01 scale.
  m_engine->scrollWheel(event->angleDelta().y() / 120.0);
}

void ScribbleView::wheelEvent(QWheelEvent* event) {
  scrollWheel(event);
  event->accept();
}

// ---- entry, exit, cursors -------------------------------------------------------------------------

void ScribbleView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (m_tracking) mouseEntered();
}

void ScribbleView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (m_tracking) mouseExited();
}

void ScribbleView::mouseEntered() {
  setCursor();
  if (getBlurMode() == 2) {
    if (m_engine->contourImage()) showOutlines();
  } else {
    m_contourImageView->hide();
  }
}

void ScribbleView::mouseExited() {
  setCursor(Qt::ArrowCursor);
  if (getBlurMode() == 2) m_contourImageView->hide();
}

void ScribbleView::showOutlines() {
  m_contourImageView->setGeometry(qtRect(getImageRectInView()));
  m_contourImageView->setImage(m_engine->contourImage());
  m_contourImageView->show();
  m_contourImageView->raise();
}

void ScribbleView::setCursor() {
  std::optional<QCursor> cursor;
  if (m_markerMovable && m_markerMovable()) {
    cursor = bundleCursor("mat-cursor_move.png", 13, 13);
  } else if (getBlurMode() == 2) {
    static const char* const kLevelCursors[] = {nullptr,
                                                "mat-cursor-triangle.png",
                                                "mat-cursor-blur-1.png",
                                                "mat-cursor-blur-2.png",
                                                "mat-cursor-blur-3.png",
                                                "mat-cursor-blur-4.png",
                                                "mat-cursor-blur-5.png",
                                                "mat-cursor-eraser.png"};
    const int tool = getBlurLevel();
    if (tool >= 1 && tool <= 7) cursor = bundleCursor(kLevelCursors[tool], 8, 8);
  } else if (getBlurMode() == 1) {
    switch (getPaintStatus()) {
      case 3:
        cursor = eraserCursor(eraserCursorDiameter(radiusSliderValue(), getCanvasScale()));
        break;
      case 2:
        cursor = bundleCursor("mat-cursor-blur-5.png", 8, 0);
        break;
      case 1:
        cursor = bundleCursor("mat-cursor-triangle.png", 8, 0);
        break;
      default:
        break;
    }
  }
  if (cursor) setCursor(*cursor);
}

// ---- tools and modes ------------------------------------------------------------------------------

void ScribbleView::changeBrush(const char* name) {
  DocumentGlScope scope;
  m_engine->changeBrush(name);
}

void ScribbleView::changeBrushRadius(float sliderValue) {
  DocumentGlScope scope;
  m_engine->changeBrushRadius(sliderValue);
}

void ScribbleView::changeColor(std::uint32_t colour) { m_engine->changeColor(colour); }

void ScribbleView::setBlurMode(int mode) {
  DocumentGlScope scope;
  m_engine->setBlurMode(mode);
}

int ScribbleView::getBlurMode() const { return m_engine->getBlurMode(); }
void ScribbleView::setPaintStatus(int status) { m_engine->setPaintStatus(status); }
int ScribbleView::getPaintStatus() const { return m_engine->getPaintStatus(); }
void ScribbleView::setPaintBlurLevel(int level) { m_engine->setPaintBlurLevel(level); }
int ScribbleView::getBlurLevel() const { return m_engine->getBlurLevel(); }
int ScribbleView::getBlurType() const { return m_engine->getBlurType(); }

void ScribbleView::undo() {
  DocumentGlScope scope;
  syncLayout();
  m_engine->undo();
}

void ScribbleView::redo() {
  DocumentGlScope scope;
  syncLayout();
  m_engine->redo();
}

void ScribbleView::clearScribble() {
  DocumentGlScope scope;
  syncLayout();
  m_engine->clearScribble();
}

// ---- zoom -----------------------------------------------------------------------------------------

void ScribbleView::changeCanvasScale(float scale) {
  DocumentGlScope scope;
  syncLayout();
  m_engine->changeCanvasScale(scale);
}

void ScribbleView::onFitToView() {
  DocumentGlScope scope;
  syncLayout();
  m_engine->onFitToView();
}

void ScribbleView::onNormalView() {
  DocumentGlScope scope;
  syncLayout();
  m_engine->onNormalView();
}

float ScribbleView::getCanvasScale() const { return m_engine->getCanvasScale(); }

// ---- blur types and outlines ----------------------------------------------------------------------

void ScribbleView::setBlurType(int type) {
  DocumentGlScope scope;
  syncLayout();
  m_engine->setBlurType(type);
}

void ScribbleView::setContourImage(SharedFocusImage image) { m_engine->setContourImage(std::move(image)); }
