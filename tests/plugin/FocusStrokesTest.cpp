// Strokes and zoom through the engine: what a press, drag and release log and paint, undo's
// take-back, a stroke after the document's folder was removed, and the scale the wheel and the
// fit leave.
#include <sqlite3.h>

#include <cmath>
#include <filesystem>

#include "Database.h"
#include "DocHandleRegistry.h"
#include "DocumentRecords.h"
#include "FocusEngineFixture.h"
#include "PaintCanvas.h"
#include "RemoveTree.h"

namespace focustest {
namespace {

class FocusStrokes : public FocusEngineTest {
 protected:
  void SetUp() override {
    FocusEngineTest::SetUp();
    ASSERT_EQ(importCutPhoto(640, 480), 0);
    ASSERT_TRUE(settle());
    engine->setBlurMode(1);
    log.clear();
  }
  std::vector<int> eventClassesSince(int first) { return focustest::eventClassesSince(doc, first); }
  int newestEvent() { return focustest::newestEvent(doc); }
  std::array<int, 4> scribbleAt(int x, int y) {
    const auto rgba = readLayer(engine->photo().scribbleLayerID);
    const std::uint8_t* p = &rgba[(std::size_t(479 - y) * 640 + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  float radius() { return Doc_Brush_GetParam(doc, engine->brush(), 3); }
};

TEST_F(FocusStrokes, AStrokeIsOneStepOnTheScribbleLayerAndQueuesOneCut) {
  engine->changeBrush("pen_1.bru");
  engine->changeColor(0x0000FF);
  const int first = newestEvent() + 1;
  strokeThroughEngine({{200, 200}, {250, 210}, {300, 220}, {350, 230}});
  EXPECT_FALSE(engine->beResponsingMouseEvents());
  const auto classes = eventClassesSince(first);
  EXPECT_EQ(std::count(classes.begin(), classes.end(), kEventBeginOneStroke), 1);
  EXPECT_EQ(std::count(classes.begin(), classes.end(), kEventEndOneStroke), 1);
  EXPECT_EQ(std::count(classes.begin(), classes.end(), kEventStrokeTo), 4) << "the release adds no point";
  EXPECT_EQ(scribbleAt(275, 215), (std::array<int, 4>{255, 0, 0, 255}));
  ASSERT_TRUE(settle());
  const std::vector<int> codes = log.startedCodes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), kCutOutOneCutScribble);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kCutOutOneCutScribble), 1);
}

TEST_F(FocusStrokes, WithoutABrushAPressLogsNothing) {
  engine->changeBrush(nullptr);
  const int first = newestEvent() + 1;
  strokeThroughEngine({{200, 200}, {300, 220}});
  EXPECT_TRUE(eventClassesSince(first).empty());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(log.startedCodes().empty()) << "no stroke, nothing to cut";
}

TEST_F(FocusStrokes, AnUndoLeavingAnotherLayerActiveIsTakenBack) {
  const int scribble = engine->photo().scribbleLayerID;
  Doc_Layer_SetActive(doc, engine->photo().levelLayerID);
  Doc_Layer_SetActive(doc, scribble);
  engine->undo();  // undoes the switch to the scribble layer: the level layer would be active
  EXPECT_EQ(Doc_Layer_GetActive(doc), scribble);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(log.startedCodes().empty());

  // An undo that stays on the scribble layer queues a cut.
  engine->changeBrush("pen_1.bru");
  strokeThroughEngine({{200, 200}, {300, 220}});
  ASSERT_TRUE(settle());
  log.clear();
  engine->undo();
  EXPECT_EQ(scribbleAt(250, 210)[3], 0);
  ASSERT_TRUE(settle());
  ASSERT_FALSE(log.startedCodes().empty());
  EXPECT_EQ(log.startedCodes().front(), kCutOutOneCutScribble);
}

// A cache cleaner removes the working document's folder: the next stroke is stored in the folder
// and the document made again, with no alert, and undo, redo and the work after it go on there.
TEST_F(FocusStrokes, AStrokeAfterTheDocumentsFolderIsRemovedIsStoredWithNoAlert) {
  engine->changeBrush("pen_1.bru");
  engine->changeColor(0x0000FF);
  const int layer = engine->photo().scribbleLayerID;
  const std::vector<std::uint8_t> before = readLayer(layer);
  ASSERT_EQ(test::removeTree(dir.path()), "");
  strokeThroughEngine({{150, 300}, {400, 320}});
  ASSERT_TRUE(settle());
  EXPECT_TRUE(host->notStored.empty()) << host->notStored.front();
  EXPECT_FALSE(readLayer(layer) == before) << "the stroke does not show";
  engine->undo();
  EXPECT_TRUE(readLayer(layer) == before) << "the undo did not take back the stroke";
  engine->redo();
  EXPECT_FALSE(readLayer(layer) == before) << "the redo did not bring the stroke back";
  engine->setBlurType(3);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(host->notStored.empty()) << host->notStored.front();
  const int stored = newestEvent();

  // The file at the path holds the history from before the removal and after it.
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir / "doc.skdb").c_str(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(file, "SELECT MIN(EventIndex), MAX(EventIndex) FROM EventDataInfo", -1, &query, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(query, 0), 1);
  EXPECT_GE(sqlite3_column_int(query, 1), stored);
  sqlite3_finalize(query);
  sqlite3_close(file);
}

TEST_F(FocusStrokes, ZoomKeepsItsBoundsAndTheBrushFollowsTheScale) {
  host->slider = 2.0f;
  engine->changeBrush("pen_1.bru");
  const float fit = engine->getCanvasScale();
  EXPECT_FLOAT_EQ(engine->minScale(), std::min(1.0f, fit / 2));
  EXPECT_NEAR(radius(), 2.0f - std::log(fit), 1e-5);

  // The wheel stops at the smallest scale; a scale above the canvas size or not positive is ignored.
  for (int notch = 0; notch < 200; ++notch) engine->scrollWheel(-1);
  EXPECT_GE(engine->getCanvasScale(), engine->minScale());
  EXPECT_LT(engine->getCanvasScale(), engine->minScale() + 0.01f);
  for (const float ignored : {4096.0f, 0.0f, -1.0f}) {
    const float before = engine->getCanvasScale();
    engine->changeCanvasScale(ignored);
    EXPECT_EQ(engine->getCanvasScale(), before) << ignored;
  }

  // Zooming keeps the canvas point under the view's centre and scales the brush with it.
  const FocusPoint centre = engine->geometry().canvasAtViewCentre();
  engine->changeCanvasScale(2.5f);
  EXPECT_NEAR(engine->geometry().canvasAtViewCentre().x, centre.x, 1.0);
  EXPECT_NEAR(engine->geometry().canvasAtViewCentre().y, centre.y, 1.0);
  EXPECT_NEAR(radius(), 2.0f - std::log(2.5f), 1e-5);
  EXPECT_EQ(view.imageRect, engine->getImageRectInView());

  // The blur-level tools 2 to 7 keep their radius whatever the scale.
  engine->setPaintBlurLevel(3);
  engine->changeBrush("pen_1.bru");
  engine->changeCanvasScale(1.5f);
  EXPECT_FLOAT_EQ(radius(), 1.5f);
  engine->setPaintBlurLevel(0);

  // Fit stores its scale: a stroke then lands under the pointer.
  engine->onFitToView();
  EXPECT_FLOAT_EQ(engine->getCanvasScale(), fit);
  engine->changeColor(0x0000FF);
  strokeThroughEngine({{80, 100}, {100, 100}, {120, 100}, {140, 100}});
  EXPECT_EQ(scribbleAt(110, 100)[3], 255);
  EXPECT_EQ(scribbleAt(110, 130)[3], 0);
}

}  // namespace
}  // namespace focustest
