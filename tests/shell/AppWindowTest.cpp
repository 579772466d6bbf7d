/*
 * Checks the main window's title, its size of four fifths of the available screen area and its
 * centring, then that its GL view shows its clear colour and keeps redrawing on its own.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "AppWindow.h"
#include "FrameGLWidget.h"

TEST(AppWindow, IsTitledAndTakesFourFifthsOfTheScreenCentred) {
  AppWindow window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Tamlivo"));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Integer arithmetic: an available width of 1920 gives 1536.
  EXPECT_EQ(window.width(), area.width() * 4 / 5);
  EXPECT_EQ(window.height(), area.height() * 4 / 5);
  // One pixel of slack for rounding when centring.
  EXPECT_LE(std::abs(window.geometry().center().x() - area.center().x()), 1);
  EXPECT_LE(std::abs(window.geometry().center().y() - area.center().y()), 1);
}

TEST(AppWindow, GlViewShowsItsClearColourAndKeepsDrawing) {
  AppWindow window;
  const QColor colour(200, 60, 120);
  window.glView()->setClearColor(colour);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The frame timer redraws without anyone asking.
  const quint64 before = window.glView()->frameCount();
  // The spy is made before waiting so a swap during the wait is not missed.
  QSignalSpy swapped(window.glView(), &QOpenGLWidget::frameSwapped);
  ASSERT_TRUE(swapped.wait(2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.glView()->frameCount() >= before + 2; }, 2000));

  const QImage frame = window.glView()->grabFramebuffer();
  ASSERT_FALSE(frame.isNull());
  const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
  EXPECT_EQ(centre.red(), colour.red());
  EXPECT_EQ(centre.green(), colour.green());
  EXPECT_EQ(centre.blue(), colour.blue());
}
