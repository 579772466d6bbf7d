/*
 * Builds the single main window with a FrameGLWidget as its central widget. When a primary screen
 * exists, it sizes the window to four fifths of that screen's available area, centred.
 */
#include "AppWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include "FrameGLWidget.h"

AppWindow::AppWindow(QWidget* parent) : QMainWindow(parent), m_glView(new FrameGLWidget(this)) {
  setWindowTitle(QStringLiteral("Tamlivo"));
  setCentralWidget(m_glView);
  // Without a primary screen the window keeps Qt's default geometry.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const QSize size(area.width() * 4 / 5, area.height() * 4 / 5);
    setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
  }
}
