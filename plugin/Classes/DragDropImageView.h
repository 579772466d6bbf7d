#pragma once
// The plug-in's drop area. It makes the widget it watches (the whole main view) take dragged
// files: the drop is always accepted as a copy and its file list (absolute paths of local files,
// as the bytes their URLs encode) is posted as "openImage", whose observer decides what to import. A drop that comes from
// the area itself posts nothing. Because the main view takes every drop, a file never falls
// through to the painting view's own import, which would add a layer behind the plug-in.
// Main thread only.

#include <QByteArrayList>
#include <QObject>

class QMimeData;
class QWidget;

class DragDropImageView : public QObject {
  Q_OBJECT

 public:
  explicit DragDropImageView(QWidget* area);

  QWidget* area() const { return m_area; }
  // Set while a drag is over the area.
  bool highlight() const { return m_highlight; }

  // The paths a drop of this data posts; empty when it carries no local file.
  static QByteArrayList filePaths(const QMimeData* data);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_area;
  bool m_highlight = false;
};
