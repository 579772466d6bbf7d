#pragma once
// The status line's busy indicator: twelve white spokes turning while the widget is shown. It
// runs its own timer only while visible. Main thread only.

#include <QBasicTimer>
#include <QWidget>

class StatusSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit StatusSpinner(QWidget* parent = nullptr);

  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return m_timer.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QBasicTimer m_timer;
  int m_step = 0;
};
