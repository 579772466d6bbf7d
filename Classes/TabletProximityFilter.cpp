#include "TabletProximityFilter.h"

#include <QCoreApplication>
#include <QEvent>

#include "CIEAGLView.h"

TabletProximityFilter::TabletProximityFilter(CIEAGLView* view) : QObject(view), m_view(view) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TabletProximityFilter::~TabletProximityFilter() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TabletProximityFilter::eventFilter(QObject* watched, QEvent* event) {
  // The view is looked at for proximity events only: others arrive while it is being destroyed
  // (its base class's destructor sends some), when it is no longer a view to cast to.
  const QEvent::Type type = event->type();
  if (type != QEvent::TabletEnterProximity && type != QEvent::TabletLeaveProximity)
    return QObject::eventFilter(watched, event);
  if (m_view) m_view->setEnteringProximity(type == QEvent::TabletEnterProximity);
  return QObject::eventFilter(watched, event);
}
