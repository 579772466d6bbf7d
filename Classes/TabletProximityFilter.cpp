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
  if (m_view) {
    if (event->type() == QEvent::TabletEnterProximity) m_view->setEnteringProximity(true);
    if (event->type() == QEvent::TabletLeaveProximity) m_view->setEnteringProximity(false);
  }
  return QObject::eventFilter(watched, event);
}
