#pragma once
// Tells the painting view whether a tablet pen is near. Qt sends proximity events to the
// application object, not to a widget, so this filter sits on qApp; it lets every event pass on.
// The painting view makes one as its child, installed for the view's lifetime. Main thread only.

#include <QObject>
#include <QPointer>

class CIEAGLView;

class TabletProximityFilter : public QObject {
  Q_OBJECT

 public:
  // A child of the view; installs itself on the application and is removed when it goes.
  explicit TabletProximityFilter(CIEAGLView* view);
  ~TabletProximityFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<CIEAGLView> m_view;
};
