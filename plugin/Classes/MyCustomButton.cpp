#include "MyCustomButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantMap>

#include "RectangleMarkerView.h"
#include "WindowNotificationCenter.h"

MyCustomButton::MyCustomButton(int tag, const QPixmap& image, QWidget* parent)
    : QAbstractButton(parent), m_tag(tag), m_image(image) {
  setFocusPolicy(Qt::NoFocus);
  // "mouseRangeOut" ends a drag whose release the handle would not see otherwise.
  WindowNotificationCenter::shared().addObserver(this, "mouseRangeOut",
                                                 [this](const QVariant&) { mouseUp(); });
}

MyCustomButton::~MyCustomButton() {
  WindowNotificationCenter::shared().removeObserver(this, "mouseRangeOut");
}

QPointF MyCustomButton::windowPoint(const QWidget* receiver, const QPointF& scenePosition) {
  return {scenePosition.x(), receiver->window()->height() - scenePosition.y()};
}

bool MyCustomButton::insideMarker() const {
  return qobject_cast<const RectangleMarkerView*>(parentWidget()) != nullptr;
}

void MyCustomButton::mouseDown(const QPointF& windowPoint) {
  WindowNotificationCenter& center = WindowNotificationCenter::shared();
  const bool marker = insideMarker();
  center.post(marker ? "stopCutOutThread" : "stopBlurThread");
  center.post(marker ? "customBtnMouseDown" : "focusCustomBtnMouseDown", m_tag);
  m_prePoint = windowPoint;
}

void MyCustomButton::mouseDragged(const QPointF& windowPoint) {
  if (!m_prePoint) return;
  // Deltas from the press, not from the last drag event: the marker resizes its saved rectangle.
  QVariantMap move;
  move["deltaX"] = windowPoint.x() - m_prePoint->x();
  move["deltaY"] = windowPoint.y() - m_prePoint->y();
  move["tag"] = m_tag;
  WindowNotificationCenter::shared().post(insideMarker() ? "moveCustomButton" : "focusMoveCustomButton",
                                          move);
}

void MyCustomButton::mouseUp() {
  // Only a handle with a press under way has a drag to end: the other handles hear
  // "mouseRangeOut" too, and Qt's grab still delivers the real release after it.
  if (!m_prePoint) return;
  m_prePoint.reset();
  if (!insideMarker()) return;
  WindowNotificationCenter& center = WindowNotificationCenter::shared();
  center.post("customBtnMouseDown", -1);
  center.post("changeTrimap");
}

void MyCustomButton::paintEvent(QPaintEvent*) {
  if (m_image.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Scaled to the button on both axes independently.
  painter.drawPixmap(rect(), m_image);
}

void MyCustomButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  mouseDown(windowPoint(this, event->scenePosition()));
}

void MyCustomButton::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) {
    event->ignore();
    return;
  }
  event->accept();
  mouseDragged(windowPoint(this, event->scenePosition()));
}

void MyCustomButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  mouseUp();
}
