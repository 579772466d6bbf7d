#pragma once
// The status spinner's picture: twelve white spokes, the newest opaque and the ones behind it
// fading, over a copy of what lies beneath. It is a window of its own, a child of the program's
// top-level window, so drawing a turn flushes its own few pixels and nothing else. Main thread
// only.

#include <QPixmap>
#include <QRasterWindow>

class QPainter;

class SpinnerFace : public QRasterWindow {
  Q_OBJECT

 public:
  static constexpr int kSpokes = 12;

  explicit SpinnerFace(QWindow* parent);

  // What the face covers, drawn first: the window is opaque.
  void setBackdrop(const QPixmap& backdrop);
  // The newest spoke, 0 to kSpokes - 1; asks for a repaint.
  void setStep(int step);
  // Pictures drawn so far.
  int framesDrawn() const { return m_frames; }
  // Draws the face at its size: the backdrop, then the spokes.
  void paint(QPainter& painter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap m_backdrop;
  int m_step = 0;
  int m_frames = 0;
};
