/*
 * Declares the timer-driven OpenGL view; a new clear colour shows at the next paint.
 */
#pragma once

#include <QColor>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>

// The window's OpenGL view, redrawn once per frame interval (1/30 s).
class FrameGLWidget : public QOpenGLWidget, protected QOpenGLFunctions {
  Q_OBJECT

 public:
  // 1000 / 30 truncates to 33 ms, about 30.3 frames per second.
  static constexpr int kFrameIntervalMs = 1000 / 30;

  explicit FrameGLWidget(QWidget* parent = nullptr);

  void setClearColor(const QColor& colour) { m_clearColour = colour; }
  QColor clearColor() const { return m_clearColour; }
  quint64 frameCount() const { return m_frames; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  QTimer m_frameTimer;
  QColor m_clearColour{38, 41, 46};
  // Counts paints since construction; read through frameCount.
  quint64 m_frames = 0;
};
