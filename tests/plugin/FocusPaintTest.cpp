// Painting through the scribble view's own events: QTest presses, drags, releases and wheel turns
// reach the document under the pointer, in both modes, and the zoom they cause.
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "PaintCanvas.h"
#include "ScribbleViewFixture.h"

namespace focustest {
namespace {

// Each test starts from a 640×480 cut photo in mode 1 with every job settled. The log is then
// cleared, so job codes and counts reflect only the test's own steps.
class FocusPaint : public ScribbleViewTest {
 protected:
  void SetUp() override {
    ScribbleViewTest::SetUp();
    importCutPhoto(640, 480);
    view->setBlurMode(1);
    ASSERT_TRUE(settle());
    log.clear();
  }
  // Sends one vertical wheel event at the view's centre through the view's own event handling.
  // Each 120 of angle delta is one notch of 0.01 in scale.
  void wheel(int angleDelta) {
    const QPoint local(view->width() / 2, view->height() / 2);
    QWheelEvent event(local, view->mapToGlobal(local), {}, {0, angleDelta}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view, &event);
  }
  // The layer ids are read from the engine on every call rather than kept.
  int scribble() const { return view->engine().photo().scribbleLayerID; }
  int level() const { return view->engine().photo().levelLayerID; }
};

TEST_F(FocusPaint, AForegroundStrokeIsOneStepUnderThePointerAndStopsTheRunningCut) {
  view->setPaintStatus(1);
  view->changeColor(0x0000FF);
  view->changeBrush("pen_1.bru");
  // A cut held at its start: the press must stop it before it shows anything.
  log.holdAt(kCutOutOneCutScribble);
  view->grabCutWithScribble();
  ASSERT_TRUE(log.waitHeld(kCutOutOneCutScribble));
  // Taken while the cut is held, so any image the stopped cut shows later makes this count grow.
  const std::size_t shownBefore = result.images.size();
  // One past the newest logged event, so eventClassesSince sees only this stroke's events.
  const int first = newestEvent() + 1;

  QTest::mousePress(view, Qt::LeftButton, {}, at(200, 200));
  // The hold is lifted only after the press, so the press gets its chance to stop the cut first.
  log.release();
  for (const int x : {250, 300, 350}) QTest::mouseMove(view, at(x, 200));
  EXPECT_TRUE(view->beResponsingMouseEvents());
  // Colours are passed with red in the low byte: 0x0000FF reads back as {255, 0, 0, 255}.
  EXPECT_EQ(pixel(scribble(), 275, 200), (std::array<int, 4>{255, 0, 0, 255})) << "mid-stroke";
  // Until the release nothing runs that could show a cut-out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->engine().isEndThreadStatus(); }, 60000));
  // An extra pause after the thread ends lets a late image arrive before the count is compared.
  QTest::qWait(100);
  EXPECT_EQ(result.images.size(), shownBefore) << "the stopped cut showed its cut-out";
  QTest::mouseRelease(view, Qt::LeftButton, {}, at(350, 200));
  EXPECT_FALSE(view->beResponsingMouseEvents());

  const auto classes = eventClassesSince(first);
  EXPECT_EQ(std::count(classes.begin(), classes.end(), kEventBeginOneStroke), 1);
  EXPECT_EQ(std::count(classes.begin(), classes.end(), kEventEndOneStroke), 1);
  // This point is 40 pixels below the stroke, beyond the pen's reach.
  EXPECT_EQ(pixel(scribble(), 275, 240)[3], 0) << "away from the stroke";
  ASSERT_TRUE(settle());
  const auto started = log.started();
  // The first job started after the clear is the held cut. Any cut with a higher number was queued
  // after the press.
  const std::uint64_t pressNumber = started.front().number;
  int newCuts = 0;
  for (const auto& e : started) newCuts += e.code == kCutOutOneCutScribble && e.number > pressNumber;
  EXPECT_EQ(newCuts, 1) << "one cut queued by the release";
  // The cut-out shown at the end must come from a newer request than the stopped cut.
  EXPECT_GT(view->engine().shownCutOutNumber(), pressNumber);
}

TEST_F(FocusPaint, DragsAtAHandsPaceAreUnbrokenLines) {
  view->setPaintStatus(1);
  view->changeColor(0x0000FF);
  view->changeBrush("pen_1.bru");
  // Events as far apart in time as a user's and a loaded machine's; the interval the brush gets
  // must not turn the drag into separate dabs.
  const int startY[] = {120, 260};
  // These are gaps of 50 and 150 milliseconds between successive moves.
  const int pauseMs[] = {50, 150};
  for (int k = 0; k < 2; ++k) {
    QPoint p(100, startY[k]);
    QTest::mousePress(view, Qt::LeftButton, {}, at(p.x(), p.y()));
    for (int i = 0; i < 20; ++i) {
      QTest::qWait(pauseMs[k]);
      // Twenty steps of (10, 6) carry the drag from x = 100 to x = 300 and 120 pixels down.
      p += QPoint(10, 6);
      QTest::mouseMove(view, at(p.x(), p.y()));
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(p.x(), p.y()));
    for (int x = 100; x <= 300; x += 4) {
      // The check samples the drag's line every 4 pixels. For example, on the first pass x = 200
      // gives y = 120 + 60 = 180.
      const int y = startY[k] + (x - 100) * 6 / 10;
      EXPECT_GT(pixel(scribble(), x, y)[3], 0) << "gap at (" << x << ", " << y << ") with " << pauseMs[k] << " ms";
    }
  }
}

TEST_F(FocusPaint, LevelToolsPaintTheirColoursAndTheEraserClearsThem) {
  // Blur-level mode, so these strokes go to the level layer.
  view->setBlurMode(2);
  ASSERT_TRUE(settle());
  struct Tool {
    int level;
    std::uint32_t colour;
    std::array<int, 4> rgba;
  };
  // Each colour reads back byte-reversed, for example 0xFFF6CC becomes {204, 246, 255, 255}.
  const Tool tools[] = {{1, 0x0000FF, {255, 0, 0, 255}},       {2, 0xFFF6CC, {204, 246, 255, 255}},
                        {3, 0xFFCC99, {153, 204, 255, 255}},   {4, 0xFFA066, {102, 160, 255, 255}},
                        {5, 0xB36333, {51, 99, 179, 255}},     {6, 0x6F3500, {0, 53, 111, 255}}};
  for (const Tool& tool : tools) {
    view->setPaintBlurLevel(tool.level);
    view->changeColor(tool.colour);
    view->changeBrush("pen_1.bru");
    // Rows 60 to 360 are far enough apart that the strokes never overlap.
    const int row = 60 * tool.level;
    stroke({{100, row}, {200, row}, {300, row}, {400, row}});
    EXPECT_EQ(pixel(level(), 250, row), tool.rgba) << "tool " << tool.level;
    EXPECT_EQ(pixel(scribble(), 250, row)[3], 0) << "tool " << tool.level << " went to the scribble layer";
  }
  // Level 7 with the eraser: one vertical pass at x = 250 crosses every tool's row.
  view->setPaintBlurLevel(7);
  view->changeColor(0x6F3500);
  view->changeBrush("eraser_1.bru");
  stroke({{250, 30}, {250, 130}, {250, 230}, {250, 330}, {250, 450}});
  for (const Tool& tool : tools)
    EXPECT_EQ(pixel(level(), 250, 60 * tool.level), (std::array<int, 4>{0, 0, 0, 0})) << "tool " << tool.level;
  // (150, 60) lies on tool 1's row, away from the eraser's column.
  EXPECT_EQ(pixel(level(), 150, 60), tools[0].rgba) << "the eraser only where it passed";
}

TEST_F(FocusPaint, WithoutABrushAPressLogsNothing) {
  view->changeBrush(nullptr);
  const int first = newestEvent() + 1;
  stroke({{200, 200}, {300, 220}});
  EXPECT_TRUE(eventClassesSince(first).empty());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(log.startedCodes().empty());
}

TEST_F(FocusPaint, TheWheelZoomsByNotchesDownToItsFloorAndFitRestoresThePointer) {
  const float fit = view->getCanvasScale();
  wheel(120);
  EXPECT_NEAR(view->getCanvasScale(), fit + 0.01f, 1e-5) << "one notch";
  wheel(-240);
  // One notch up and then two down leaves the scale at fit − 0.01.
  EXPECT_NEAR(view->getCanvasScale(), fit - 0.01f, 1e-5);
  for (int i = 0; i < 300; ++i) wheel(-120);
  // Zooming out stops at min(1, fit / 2). The last notch can land up to 0.01 above that floor.
  const float floor = std::min(1.0f, fit / 2);
  EXPECT_GE(view->getCanvasScale(), floor);
  EXPECT_LT(view->getCanvasScale(), floor + 0.01f);
  // The brush follows the zoom with the foreground tool.
  view->setPaintStatus(1);
  view->changeColor(0x0000FF);
  view->changeBrush("pen_1.bru");
  view->changeCanvasScale(1.7f);
  // Brush parameter 3 is the slider minus ln(scale). At 1.7 that is the slider − 0.531.
  EXPECT_NEAR(Doc_Brush_GetParam(doc, view->engine().brush(), 3), *slider - std::log(1.7f), 1e-5);

  view->onFitToView();
  EXPECT_FLOAT_EQ(view->getCanvasScale(), fit);
  stroke({{80, 100}, {100, 100}, {120, 100}, {140, 100}});
  // Alpha is full between the points and zero 30 pixels away, so the stroke lands under the
  // pointer at the fitted scale.
  EXPECT_EQ(pixel(scribble(), 110, 100)[3], 255);
  EXPECT_EQ(pixel(scribble(), 110, 130)[3], 0);
}

TEST_F(FocusPaint, CursorsFollowTheToolAndTheMarker) {
  view->setPaintStatus(1);
  view->setCursor();
  EXPECT_EQ(view->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(view->cursor().hotSpot(), QPoint(8, 0));
  view->setPaintStatus(3);
  view->setCursor();
  const double d = eraserCursorDiameter(slider, view->getCanvasScale());
  // The eraser cursor is the ceiling of its diameter plus 2 pixels wide, for example 13 for a
  // diameter of 10.3.
  EXPECT_EQ(view->cursor().pixmap().width(), int(std::ceil(d)) + 2);
  view->setMarkerMoveState([] { return true; });
  view->setCursor();
  EXPECT_EQ(view->cursor().hotSpot(), QPoint(13, 13));
  // Leaving the view gives back the arrow, whatever the tool.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace focustest
