/*
 * Draws the selection rectangle as a blue-and-white outline and places four corner handles around
 * it, with the rectangle kept in y-up points measured from the view's bottom. Handles report
 * through WindowNotificationCenter: "customBtnMouseDown" saves the rectangle at the press,
 * "moveCustomButton" resizes from that saved copy, and a tag of -1 clears it. In move mode a left
 * drag on the marker itself shifts the whole rectangle; otherwise mouse, tablet, wheel and
 * enter/leave events are copied to the scribble view. Every rectangle change repaints and places
 * the handles after a 50 ms single-shot timer.
 */
#include "RectangleMarkerView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QTabletEvent>
#include <QTimer>
#include <QVariantMap>
#include <QWheelEvent>
#include <cmath>
#include <optional>

#include "MyCustomButton.h"
#include "ResourceLocator.h"
#include "WindowNotificationCenter.h"

namespace {

// Handle placement and deferred redraws follow a change after this long.
constexpr int kFollowDelayMs = 50;

// Loaded once per marker and shared by the four handles; a missing file gives a null pixmap, and
// handles then paint nothing.
QPixmap handleImage() {
  const std::filesystem::path path = bundle::findResource("mat-button.png");
  return path.empty() ? QPixmap() : QPixmap(QString::fromStdString(path.string()));
}

// The new rectangle for a handle dragged by (dx, dy) from the saved one; empty when a side would
// become kMinimumSide or shorter. Each handle keeps the opposite corner fixed.
std::optional<FocusRect> resized(const FocusRect& p, int tag, double dx, double dy) {
  const double min = RectangleMarkerView::kMinimumSide;
  FocusRect r;
  switch (tag) {
    // Top handles change only the height, while bottom handles move y and change the height the
    // opposite way; for example, a saved {100, 50, 200, 150} with RightTop dragged by (20, −30)
    // becomes {100, 50, 220, 120}.
    case RectangleMarkerView::LeftTop: r = {p.x + dx, p.y, p.width - dx, p.height + dy}; break;
    case RectangleMarkerView::LeftBottom: r = {p.x + dx, p.y + dy, p.width - dx, p.height - dy}; break;
    case RectangleMarkerView::RightTop: r = {p.x, p.y, p.width + dx, p.height + dy}; break;
    case RectangleMarkerView::RightBottom: r = {p.x, p.y + dy, p.width + dx, p.height - dy}; break;
    // An unknown tag resizes nothing.
    default: return std::nullopt;
  }
  // A refused resize leaves the rectangle as it was.
  if (!(r.width > min && r.height > min)) return std::nullopt;
  return r;
}

}  // namespace

RectangleMarkerView::RectangleMarkerView(QWidget* parent) : QWidget(parent) {
  const QPixmap image = handleImage();
  // Each handle's tag is its corner's enum value, which lets handle(tag) map a notification back
  // to it.
  m_btnLeftTop = new MyCustomButton(LeftTop, image, this);
  m_btnLeftBottom = new MyCustomButton(LeftBottom, image, this);
  m_btnRightTop = new MyCustomButton(RightTop, image, this);
  m_btnRightBottom = new MyCustomButton(RightBottom, image, this);
  for (MyCustomButton* button : {m_btnLeftTop, m_btnLeftBottom, m_btnRightTop, m_btnRightBottom})
    button->resize(kHandleSize, kHandleSize);
  // Places the handles for the starting rectangle at once, without the timer.
  setViewsFrame();

  WindowNotificationCenter& center = WindowNotificationCenter::shared();
  // These observers last for the marker's lifetime and are removed in the destructor.
  center.addObserver(this, "customBtnMouseDown", &RectangleMarkerView::customBtnMouseDown);
  center.addObserver(this, "moveCustomButton", &RectangleMarkerView::changeRectangleRect);
}

RectangleMarkerView::~RectangleMarkerView() {
  WindowNotificationCenter::shared().removeObservers(this);
}

void RectangleMarkerView::setScribbleView(QWidget* scribbleView) { m_scribbleView = scribbleView; }

void RectangleMarkerView::setRectangleRect(const FocusRect& rect) {
  m_rectangleRect = rect;
  // The stored rectangle changes at once, but the handles and the repaint follow after the delay;
  // each call queues its own timer.
  QTimer::singleShot(kFollowDelayMs, this, &RectangleMarkerView::setViewsFrame);
}

MyCustomButton* RectangleMarkerView::handle(int tag) const {
  switch (tag) {
    case LeftTop: return m_btnLeftTop;
    case LeftBottom: return m_btnLeftBottom;
    case RightTop: return m_btnRightTop;
    case RightBottom: return m_btnRightBottom;
    default: return nullptr;
  }
}

void RectangleMarkerView::setViewsFrame() {
  update();
  const FocusRect& r = m_rectangleRect;
  // Corners in y-up points; a handle's Qt top is the widget height less its y-up top edge.
  const auto place = [this](MyCustomButton* button, double x, double y) {
    // For example, with rectangle {100, 50, 200, 150}, LeftBottom's y-up corner is (90, 40), so
    // its Qt top is height − (40 + kHandleSize); each handle reaches 10 points beyond its corner.
    button->move(qRound(x), qRound(height() - (y + kHandleSize)));
  };
  place(m_btnLeftTop, r.x - 10, r.y + r.height - 20);
  place(m_btnLeftBottom, r.x - 10, r.y - 10);
  place(m_btnRightTop, r.x + r.width - 20, r.y + r.height - 20);
  place(m_btnRightBottom, r.x + r.width - 20, r.y - 10);
}

void RectangleMarkerView::customBtnMouseDown(const QVariant& tag) {
  // A handle press sends its tag and a handle release sends −1; other code reads this tag to tell
  // whether a handle drag is under way.
  m_nResponserViewTag = tag.toInt();
  // A release (-1) returns to idle, where no saved rectangle is kept.
  m_prevRectangleRect = m_nResponserViewTag == -1 ? FocusRect() : m_rectangleRect;
}

void RectangleMarkerView::changeRectangleRect(const QVariant& move) {
  const QVariantMap values = move.toMap();
  const int tag = values.value("tag").toInt();
  const double dx = values.value("deltaX").toDouble();
  const double dy = values.value("deltaY").toDouble();
  // An unknown tag only sets the current rectangle again, which places the handles again after the
  // delay.
  if (handle(tag) == nullptr) {
    setRectangleRect(m_rectangleRect);
    return;
  }
  if (const std::optional<FocusRect> next = resized(m_prevRectangleRect, tag, dx, dy))
    setRectangleRect(*next);
}

void RectangleMarkerView::paintEvent(QPaintEvent*) {
  const FocusRect& r = m_rectangleRect;
  // A rectangle with no positive width and height draws nothing.
  if (r.width <= 0 || r.height <= 0) return;
  // Flipped to Qt's y-down: in a view 600 high, a rectangle with y 50 and height 150 has its top
  // at 400.
  const QRectF outline(r.x, height() - r.y - r.height, r.width, r.height);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgbF(0.23f, 0.604f, 0.992f), 8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.drawRect(outline);
  // The 3-point white line runs over the middle of the 8-point blue one, leaving 2.5 points of
  // blue on each side.
  painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.drawRect(outline);
}

void RectangleMarkerView::resizeEvent(QResizeEvent*) {
  // The rectangle is measured from the bottom, so the handles move with the bottom edge.
  setViewsFrame();
}

// ---- the marker's own steps -----------------------------------------------------------------------

void RectangleMarkerView::mouseDown(QMouseEvent* event) {
  // Outside move mode, presses belong to the scribble view.
  if (!m_bCanMove) {
    forwardToScribbleView(event);
    return;
  }
  // A move-mode press posts "stopCutOutThread", as a handle press inside the marker also does.
  WindowNotificationCenter::shared().post("stopCutOutThread");
  m_prevPoint = MyCustomButton::windowPoint(this, event->scenePosition());
  // The press point and rectangle are saved, and every drag is measured from them.
  m_prevRectangleRect = m_rectangleRect;
}

void RectangleMarkerView::mouseDragged(QMouseEvent* event) {
  const QPointF point = MyCustomButton::windowPoint(this, event->scenePosition());
  // While a handle drag is under way, moves that reach the marker go to that handle.
  if (m_nResponserViewTag != -1) {
    if (MyCustomButton* button = handle(m_nResponserViewTag)) {
      button->mouseDragged(point);
      return;
    }
  }
  if (!m_bCanMove) {
    forwardToScribbleView(event);
    return;
  }
  // A saved rectangle equal to the default FocusRect means no move-mode press started this drag,
  // so nothing moves.
  if (m_prevRectangleRect == FocusRect()) return;
  // Whole points only; the rectangle may leave the photo and the view.
  FocusRect moved = m_prevRectangleRect;
  // The offset is truncated toward zero: a drag of (12.7, −3.4) moves the rectangle by (12, −3).
  moved.x += std::trunc(point.x() - m_prevPoint.x());
  moved.y += std::trunc(point.y() - m_prevPoint.y());
  setRectangleRect(moved);
}

void RectangleMarkerView::mouseUp(QMouseEvent* event) {
  if (!m_bCanMove) {
    forwardToScribbleView(event);
    return;
  }
  // Clearing the saved rectangle makes any later drag without a press do nothing.
  m_prevRectangleRect = FocusRect();
  WindowNotificationCenter::shared().post("changeTrimap");
}

// ---- Qt's events ------------------------------------------------------------------------------------
// Only the left button is the marker's; the others climb to the main view, which pans.

void RectangleMarkerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  event->accept();
  mouseDown(event);
}

void RectangleMarkerView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return event->ignore();
  event->accept();
  mouseDragged(event);
}

void RectangleMarkerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  event->accept();
  mouseUp(event);
}

void RectangleMarkerView::tabletEvent(QTabletEvent* event) {
  // A pen over a handle, or in move mode, becomes mouse events (Qt makes them when the tablet
  // event is ignored); otherwise the scribble view gets the pen's pressure.
  if (m_bCanMove || childAt(event->position().toPoint()) != nullptr) return event->ignore();
  // The scribble view's acceptance is passed back, so a pen it declines still turns into mouse
  // events.
  event->setAccepted(forwardToScribbleView(event));
}

void RectangleMarkerView::wheelEvent(QWheelEvent* event) {
  // The marker lies over the whole scribble view, whose wheel zooms.
  event->setAccepted(forwardToScribbleView(event));
}

void RectangleMarkerView::enterEvent(QEnterEvent* event) {
  forwardToScribbleView(event);
  // The pointer is over the marker, not the scribble view: show the cursor that view chose.
  if (m_scribbleView) setCursor(m_scribbleView->cursor());
}

void RectangleMarkerView::leaveEvent(QEvent* event) {
  forwardToScribbleView(event);
  // The marker falls back to its own cursor.
  unsetCursor();
}

// Rebuilds each supported event with its position mapped from global into scribble-view
// coordinates and sends it synchronously, returning whether the copy was accepted. Enter and leave
// always count as handled, and other types, or a missing scribble view, return false.
bool RectangleMarkerView::forwardToScribbleView(QEvent* event) {
  QWidget* target = m_scribbleView;
  if (target == nullptr) return false;
  const auto local = [target](const QSinglePointEvent* e) {
    return target->mapFromGlobal(e->globalPosition());
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      const auto* e = static_cast<const QMouseEvent*>(event);
      // Only the local position changes; scene and global positions, buttons and device are
      // carried over.
      QMouseEvent copy(e->type(), local(e), e->scenePosition(), e->globalPosition(), e->button(),
                       e->buttons(), e->modifiers(), e->pointingDevice());
      QCoreApplication::sendEvent(target, &copy);
      return copy.isAccepted();
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
      const auto* e = static_cast<const QTabletEvent*>(event);
      QTabletEvent copy(e->type(), e->pointingDevice(), local(e), e->globalPosition(), e->pressure(),
                        e->xTilt(), e->yTilt(), e->tangentialPressure(), e->rotation(), e->z(),
                        e->modifiers(), e->button(), e->buttons());
      QCoreApplication::sendEvent(target, &copy);
      return copy.isAccepted();
    }
    case QEvent::Wheel: {
      const auto* e = static_cast<const QWheelEvent*>(event);
      QWheelEvent copy(local(e), e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(),
                       e->modifiers(), e->phase(), e->inverted(), e->source(), e->pointingDevice());
      QCoreApplication::sendEvent(target, &copy);
      return copy.isAccepted();
    }
    case QEvent::Enter: {
      const auto* e = static_cast<const QEnterEvent*>(event);
      QEnterEvent copy(local(e), e->scenePosition(), e->globalPosition(), e->pointingDevice());
      QCoreApplication::sendEvent(target, &copy);
      return true;
    }
    case QEvent::Leave: {
      // A leave event carries no position, so a plain copy is enough.
      QEvent copy(QEvent::Leave);
      QCoreApplication::sendEvent(target, &copy);
      return true;
    }
    default:
      return false;
  }
}
