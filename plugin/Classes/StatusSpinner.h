#pragma once
// The status line's busy indicator: twelve white spokes turning while the widget is shown. The
// widget holds the spinner's place in the status line and draws nothing; its SpinnerFace, a
// child window of the top-level window laid over that place, draws the spokes. In a window that
// holds the painting view (a QOpenGLWidget), Qt composes the whole window through OpenGL again
// for an update of any widget, which on a software rasteriser costs the spinner's every turn the
// better part of a frame of the whole window; a turn of the face costs its own pixels. The face
// follows the place when the widget or one of its ancestors moves or is resized. It runs its own
// timer only while animating. Main thread only.

#include <QBasicTimer>
#include <QPointer>
#include <QWidget>

class SpinnerFace;

class StatusSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit StatusSpinner(QWidget* parent = nullptr);
  ~StatusSpinner() override;

  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return m_timer.isActive(); }
  // Pictures of the spinner drawn on screen so far.
  int framesDrawn() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // Lays the face over the place, with a copy of what lies beneath; once the ancestors' layout
  // has settled when queued.
  void place();
  void placeLater();

  QBasicTimer m_timer;
  int m_step = 0;
  // A child of the top-level window's QWindow, which takes it along when it goes.
  QPointer<SpinnerFace> m_face;
  bool m_placePending = false;
};
