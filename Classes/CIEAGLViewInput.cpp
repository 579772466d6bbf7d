// The painting view's input: mouse, pen, wheel and drop, turned into scene touches and scene-bus
// posts. Every entry into the scene runs in a DocumentGlScope: the touch and pan handlers reach the
// painting document.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QUrl>
#include <QWheelEvent>

#include "AppController.h"
#include "CIEAGLView.h"
#include "Dictionary.h"
#include "Director.h"
#include "DocumentGlScope.h"
#include "Float.h"
#include "NotificationCenter.h"
#include "Set.h"
#include "Touch.h"

namespace {

// One wheel notch.
constexpr double kWheelStep = 120.0;

void postPressure(float pressure) {
  scene::NotificationCenter::shared().post("notificationTabletPressure", scene::Float::create(pressure));
}

}  // namespace

QPointF CIEAGLView::scenePoint(QPointF viewPosition) const {
  return viewPosition / double(m_frameZoomFactor);
}

int CIEAGLView::touchId(int* current, Phase phase) {
  if (phase == Phase::Began) {
    *current = ++m_lastTouchId;
    return *current;
  }
  const int id = *current;
  if (phase == Phase::Ended) *current = -1;
  return id;
}

// pressure: what the event carries, posted while a pen is near; null posts nothing.
void CIEAGLView::leftButton(Phase phase, QPointF viewPosition, const float* pressure) {
  if (phase != Phase::Began && m_leftTouchId < 0) return;
  const int id = touchId(&m_leftTouchId, phase);
  const QPointF p = scenePoint(viewPosition);
  const float x = float(p.x()), y = float(p.y());
  DocumentGlScope scope;
  if (pressure && m_isEnteringProximity) postPressure(*pressure);
  scene::GLView& view = m_sceneView;
  switch (phase) {
    case Phase::Began:
      view.handleTouchesBegan({&id, 1}, {&x, 1}, {&y, 1});
      break;
    case Phase::Moved:
      view.handleTouchesMoved({&id, 1}, {&x, 1}, {&y, 1});
      break;
    case Phase::Ended:
      view.handleTouchesEnded({&id, 1}, {&x, 1}, {&y, 1});
      break;
  }
}

void CIEAGLView::rightButton(Phase phase, QPointF viewPosition) {
  if (phase != Phase::Began && m_rightTouchId < 0) return;
  const int id = touchId(&m_rightTouchId, phase);
  const QPointF p = scenePoint(viewPosition);
  const scene::Point point{float(p.x()), float(p.y())};
  static constexpr const char* kNames[] = {"notificationRightMouseDown", "notificationRightMouseMove",
                                           "notificationRightMouseUp"};
  DocumentGlScope scope;
  scene::Set* touches = scene::Set::create();
  touches->add(scene::Touch::create(id, point, scene::Director::shared().convertToGL(point)));
  scene::NotificationCenter::shared().post(kNames[int(phase)], touches);
}

// A mouse event carries no pressure of its own: pressed is full pressure, released none.
void CIEAGLView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    const float pressure = 1.0f;
    leftButton(Phase::Began, e->position(), &pressure);
  } else if (e->button() == Qt::RightButton) {
    rightButton(Phase::Began, e->position());
  } else {
    e->ignore();
  }
}

void CIEAGLView::mouseMoveEvent(QMouseEvent* e) {
  bool used = false;
  if (e->buttons() & Qt::LeftButton && m_leftTouchId >= 0) {
    const float pressure = 1.0f;
    leftButton(Phase::Moved, e->position(), &pressure);
    used = true;
  }
  if (e->buttons() & Qt::RightButton && m_rightTouchId >= 0) {
    rightButton(Phase::Moved, e->position());
    used = true;
  }
  if (!used) e->ignore();
}

void CIEAGLView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_leftTouchId >= 0) {
    const float pressure = 0.0f;
    leftButton(Phase::Ended, e->position(), &pressure);
  } else if (e->button() == Qt::RightButton && m_rightTouchId >= 0) {
    rightButton(Phase::Ended, e->position());
  } else {
    e->ignore();
  }
}

// The pen's tip is the left button with its own pressure. Taken, so that Qt makes no mouse event
// of it (a second touch); the pen's other buttons are left to the mouse events Qt makes of them.
void CIEAGLView::tabletEvent(QTabletEvent* e) {
  const float pressure = float(e->pressure());
  switch (e->type()) {
    case QEvent::TabletPress:
      if (e->button() != Qt::LeftButton) break;
      leftButton(Phase::Began, e->position(), &pressure);
      e->accept();
      return;
    case QEvent::TabletMove:
      if (!(e->buttons() & Qt::LeftButton) || m_leftTouchId < 0) break;
      leftButton(Phase::Moved, e->position(), &pressure);
      e->accept();
      return;
    case QEvent::TabletRelease:
      if (e->button() != Qt::LeftButton || m_leftTouchId < 0) break;
      leftButton(Phase::Ended, e->position(), &pressure);
      e->accept();
      return;
    default:
      break;
  }
  e->ignore();
}

// Position from the bottom, in scene points, and the deltas in notches.
void CIEAGLView::wheelEvent(QWheelEvent* e) {
  const QPointF p = scenePoint(QPointF(e->position().x(), height() - e->position().y()));
  const QPoint delta = e->angleDelta();
  DocumentGlScope scope;
  scene::Dictionary* info = scene::Dictionary::create();
  info->set("MousePositionX", scene::Float::create(float(p.x())));
  info->set("MousePositionY", scene::Float::create(float(p.y())));
  info->set("WheelDeltaX", scene::Float::create(float(delta.x() / kWheelStep)));
  info->set("WheelDeltaY", scene::Float::create(float(delta.y() / kWheelStep)));
  scene::NotificationCenter::shared().post("notificationScrollWheel", info);
  e->accept();
}

void CIEAGLView::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

// One local file is taken when the controller takes it. Several, or none that is local: taken,
// and nothing is done.
void CIEAGLView::dropEvent(QDropEvent* e) {
  QStringList names;
  for (const QUrl& url : e->mimeData()->urls()) {
    if (url.isLocalFile()) names += url.toLocalFile();
  }
  AppController* controller = AppController::current();
  const bool taken = names.size() != 1 || !controller || controller->openFile(names.front());
  if (taken) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

