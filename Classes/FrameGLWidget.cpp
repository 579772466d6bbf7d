/*
 * Keeps the view repainting at a fixed rate: a precise timer requests an update every interval,
 * and each paint clears to the stored colour and counts the frame.
 */
#include "FrameGLWidget.h"

FrameGLWidget::FrameGLWidget(QWidget* parent) : QOpenGLWidget(parent) {
  m_frameTimer.setTimerType(Qt::PreciseTimer);
  connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  m_frameTimer.start(kFrameIntervalMs);
}

void FrameGLWidget::initializeGL() { initializeOpenGLFunctions(); }

void FrameGLWidget::paintGL() {
  glClearColor(m_clearColour.redF(), m_clearColour.greenF(), m_clearColour.blueF(), 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ++m_frames;
}
