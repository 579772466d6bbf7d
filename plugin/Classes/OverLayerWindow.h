#pragma once
// The transparent layer that carries the plug-in's main view over the host's painting view. It is
// a child widget of the painting view kept at the painting view's size, never a top-level window
// (a translucent top-level shows black without a compositor). It draws nothing and takes no
// focus; mouse events that no plug-in view takes climb from it to the painting view through Qt's
// propagation, so panning keeps working through it.
//
// Never reparent the painting view to make room for it: the view's context would die. Main thread
// only.

#include <QWidget>

class OverLayerWindow : public QWidget {
  Q_OBJECT

 public:
  // Lays itself over paintingView and follows its size.
  explicit OverLayerWindow(QWidget* paintingView);

  // The view that fills the overlay; null when none.
  QWidget* contentView() const { return m_contentView; }
  void setContentView(QWidget* view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* m_contentView = nullptr;
};
