#pragma once
// A real scribble view alone in a test window over a real painting document: the window stands
// for the overlay laid over the painting view (its content), the document lives on an EGL
// surfaceless context current on the test's thread, and the result view and marker are the
// engine suites' recording stand-ins. Events arrive as QTest mouse and wheel events.

#include <QPoint>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "FocusEngineFixture.h"
#include "ScribbleView.h"

namespace focustest {

class ScribbleViewTest : public testing::Test {
 protected:
  static constexpr int kCanvasSide = 2048;
  static constexpr int kContentWidth = 1200, kContentHeight = 800;
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Imports a cut fixture photo written as PNG and waits for the import's own work.
  void importCutPhoto(int width, int height);
  // Waits until the worker has been idle with nothing parked for half a second (the view's
  // 0.3 s timers included).
  bool settle(int timeoutMs = 120000);

  // The scribble view's position over photo pixel (px, py).
  QPoint at(double px, double py) const;
  // A press, drags and a release over photo pixels through QTest.
  void stroke(const std::vector<QPoint>& photoPoints);
  // A layer's pixel over photo pixel (x, y), RGBA.
  std::array<int, 4> pixel(int layerID, int x, int y) const;
  int newestEvent();
  std::vector<int> eventClassesSince(int first);

  test::TempDir dir;
  test::EglWindow eglWindow{64, 64};
  CANVAS_HANDLE doc = nullptr;
  FakeResultView result;
  FakeMarker marker;
  JobLog log;
  std::optional<float> slider = 2.0f;
  std::unique_ptr<QWidget> content;
  ScribbleView* view = nullptr;
};

}  // namespace focustest
