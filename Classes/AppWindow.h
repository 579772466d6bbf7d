#pragma once

#include <QMainWindow>

class FrameGLWidget;

// The one window: four fifths of the primary screen's available area, centred.
class AppWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit AppWindow(QWidget* parent = nullptr);
  FrameGLWidget* glView() const { return m_glView; }

 private:
  FrameGLWidget* m_glView;
};
