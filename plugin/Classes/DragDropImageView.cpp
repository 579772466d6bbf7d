/*
 * Filters drag and drop events on one watched widget. Drags are accepted as copies, and highlight
 * tracks whether one is over the widget. A drop from elsewhere posts its local file paths as
 * "openImage". filePaths turns each URL into the raw bytes of its path.
 */
#include "DragDropImageView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "WindowNotificationCenter.h"

DragDropImageView::DragDropImageView(QWidget* area) : QObject(area), m_area(area) {
  area->setAcceptDrops(true);
  area->installEventFilter(this);
}

QByteArrayList DragDropImageView::filePaths(const QMimeData* data) {
  QByteArrayList paths;
  if (!data) return paths;
  for (const QUrl& url : data->urls()) {
    // The path's own percent-encoded bytes: toLocalFile() would decode a name that is not UTF-8
    // into one that names no file.
    const bool local = url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A relative or empty path is skipped as well.
    if (local && path.startsWith('/')) paths += path;
  }
  return paths;
}

bool DragDropImageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_area) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      m_highlight = true;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::DragLeave:
      m_highlight = false;
      event->accept();
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      m_highlight = false;
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      auto* source = qobject_cast<QWidget*>(drop->source());
      // A drag whose source widget is the area or lies inside it posts nothing. A drop from
      // another application has no source widget, so it posts.
      const bool fromItself = source && (source == m_area || m_area->isAncestorOf(source));
      if (!fromItself)
        WindowNotificationCenter::shared().post("openImage", QVariant::fromValue(filePaths(drop->mimeData())));
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}
