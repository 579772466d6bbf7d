// Blur type presets: their logged strokes, the layers they leave, and the deferred regions.
#include <thread>

#include "Database.h"
#include "DocHandleRegistry.h"
#include "DocumentRecords.h"
#include "FocusEngineFixture.h"
#include "PaintCanvas.h"

namespace focustest {
namespace {

class FocusPresets : public FocusEngineTest {
 protected:
  // The logged events of stroke points from an index on: (x, y, interval).
  std::vector<std::array<float, 3>> pointsSince(int firstIndex) {
    Doc_Flush(doc);
    CDatabase* database = doc->canvas->GetDatabase();
    std::vector<std::array<float, 3>> points;
    for (int index = firstIndex; index <= database->GetMaxEventIndex(); ++index) {
      myeventinfo event;
      if (database->GetNextEventInfo(event, index - 1, false) > 0 && event.EventIndex == index &&
          event.EventClass == 5)
        points.push_back({event.Para3, event.Para4, event.Para6});
    }
    return points;
  }
  int newestEvent() {
    Doc_Flush(doc);
    return doc->canvas->GetDatabase()->GetMaxEventIndex();
  }
  // Alpha of the level layer at photo pixel (x, y).
  int levelAlpha(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const int w = engine->photo().width, h = engine->photo().height;
    return rgba[(std::size_t(h - 1 - y) * w + x) * 4 + 3];
  }
};

TEST_F(FocusPresets, TypeOnePaintsOneStrokeThroughTheMiddle) {
  // The scribble view centred in the window: the photo lands at (-450, -300).
  useLayout(1200, 800, {0, 0, 1200, 800});
  writePhoto(dir / "p.png", cv::Mat(600, 900, CV_8UC3, cv::Scalar(90, 120, 150)), "png");
  ASSERT_EQ(engine->importImage((dir / "p.png").string()), 0);
  int x = 0, y = 0, w = 0, h = 0;
  Doc_GetBoundRect(doc, engine->photo().imageLayerID, &x, &y, &w, &h);
  ASSERT_EQ(cv::Rect(x, y, w, h), cv::Rect(-450, -300, 900, 600));

  const int first = newestEvent() + 1;
  engine->setBlurType(1);
  std::vector<std::array<float, 3>> expected{{-150, 0, 5.1f}};
  for (int px = -100; px <= 150; px += 50) expected.push_back({float(px), 0, 0.005f});
  expected.push_back({150, 0, 0.005f});
  expected.push_back({150, 0, 0.005f});
  EXPECT_EQ(pointsSince(first), expected);
  host->dropTimers();
}

TEST_F(FocusPresets, ANewTypeReplacesTheLastOnesStrokes) {
  ASSERT_EQ(importCutPhoto(640, 480), 0);
  engine->setBlurType(3);
  engine->setBlurType(2);
  ASSERT_TRUE(settle());
  const auto rgba = readLayer(engine->photo().levelLayerID);
  // Type 3's level-5 stroke runs down x = 9w/10 from h/4 to 3h/4; type 2's rows lie at h/10,
  // 3h/10, ... so y = 2h/5 is free of both.
  EXPECT_EQ(levelAlpha(rgba, 576, 192), 0);
  EXPECT_EQ(levelAlpha(rgba, 192, 192), 0);  // type 3's level-2 stroke at 3w/10
  EXPECT_GT(levelAlpha(rgba, 320, 240), 0);  // type 2's middle row
  EXPECT_GT(levelAlpha(rgba, 320, 48), 0);   // and its first
  EXPECT_EQ(engine->getBlurType(), 2);
  // Only the newest preset's regions and blur ran.
  EXPECT_EQ(log.startedCodes(), (std::vector<int>{kCutOutWatershedAndBlur, kCutOutBlur}));
}

TEST_F(FocusPresets, InCutOutModeTheScribbleLayerStaysActiveAndTheRegionsFollowLater) {
  ASSERT_EQ(importCutPhoto(640, 480), 0);
  engine->setBlurMode(1);
  const auto pressed = Clock::now();
  engine->setBlurType(4);
  EXPECT_EQ(Doc_Layer_GetActive(doc), engine->photo().scribbleLayerID);
  EXPECT_FALSE(Doc_Layer_IsVisible(doc, engine->photo().levelLayerID));
  ASSERT_TRUE(settle());
  const auto started = log.started();
  ASSERT_EQ(log.startedCodes(), (std::vector<int>{kCutOutWatershedAndBlur, kCutOutBlur}));
  EXPECT_GE(started[0].at - pressed, std::chrono::milliseconds(300));
  EXPECT_EQ(view.previews, 1);
  EXPECT_EQ(view.fullBlurs, 1);
}

// In cut-out mode the level layer is hidden: an undo must not bring a preset's strokes back into
// view behind the user's scribbles, nor cut again for a step the user cannot see. The import
// applies type 1 itself, so the first undo after it meets a preset's steps too.
TEST_F(FocusPresets, UndoAfterAPresetKeepsTheLevelLayerHidden) {
  ASSERT_EQ(importCutPhoto(640, 480), 0);
  engine->setBlurMode(1);
  ASSERT_TRUE(settle());
  const int level = engine->photo().levelLayerID, scribble = engine->photo().scribbleLayerID;
  auto stepShowsAndCutsNothing = [&](const char* step, void (ScribbleEngine::*call)()) {
    SCOPED_TRACE(step);
    log.clear();
    (engine.get()->*call)();
    EXPECT_FALSE(Doc_Layer_IsVisible(doc, level));
    EXPECT_TRUE(Doc_Layer_IsVisible(doc, scribble));
    EXPECT_EQ(Doc_Layer_GetActive(doc), scribble);
    ASSERT_TRUE(settle());
    EXPECT_EQ(log.startedCodes(), std::vector<int>{}) << "a step nobody sees started a job";
  };
  stepShowsAndCutsNothing("undo after the import", &ScribbleEngine::undo);

  engine->changeBrush("pen_1.bru");
  engine->changeColor(0x0000FF);
  strokeThroughEngine({{250, 200}, {300, 210}, {350, 220}});
  engine->setBlurType(2);
  ASSERT_TRUE(settle());
  stepShowsAndCutsNothing("undo after a clicked preset", &ScribbleEngine::undo);
  stepShowsAndCutsNothing("redo after that undo", &ScribbleEngine::redo);
  // Neither the preset's last stroke nor the user's stroke was taken away.
  EXPECT_GT(levelAlpha(readLayer(level), 320, 432), 0);
  EXPECT_GT(levelAlpha(readLayer(scribble), 300, 210), 0);
}

// In blur-level mode the preset leaves the level layer active: an undo takes back its last
// stroke and the regions follow; the redo paints it again.
TEST_F(FocusPresets, InBlurLevelModeUndoAndRedoTakeThePresetsLastStroke) {
  ASSERT_EQ(importCutPhoto(640, 480), 0);
  engine->setBlurMode(2);
  engine->setBlurType(2);
  ASSERT_TRUE(settle());
  const int level = engine->photo().levelLayerID;
  const struct {
    const char* step;
    void (ScribbleEngine::*call)();
    bool lastRowPainted;
  } steps[] = {{"undo", &ScribbleEngine::undo, false}, {"redo", &ScribbleEngine::redo, true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    log.clear();
    (engine.get()->*s.call)();
    EXPECT_TRUE(Doc_Layer_IsVisible(doc, level));
    EXPECT_EQ(Doc_Layer_GetActive(doc), level);
    const auto rgba = readLayer(level);
    EXPECT_EQ(levelAlpha(rgba, 320, 432) > 0, s.lastRowPainted) << "the fifth row, at 9h/10";
    EXPECT_GT(levelAlpha(rgba, 320, 336), 0) << "the fourth row stays";
    ASSERT_TRUE(settle());
    ASSERT_FALSE(log.startedCodes().empty());
    EXPECT_EQ(log.startedCodes().front(), kCutOutWatershedSmall);
  }
}

TEST_F(FocusPresets, AnImportThenTheFirstCutRunsTheWholeChain) {
  ASSERT_EQ(importCutPhoto(640, 480), 0);
  // What the main view does after an import: cut-out mode, then "changeTrimap".
  engine->setBlurMode(1);
  engine->grabCutWithScribble();
  ASSERT_TRUE(settle());
  EXPECT_EQ(log.startedCodes(), (std::vector<int>{5, 8, 9, 4, 6, 7}));
  const auto rgba = readLayer(engine->photo().levelLayerID);
  EXPECT_GT(levelAlpha(rgba, 320, 240), 0) << "type 1's stroke";
  EXPECT_EQ(levelAlpha(rgba, 320, 100), 0);
  // The full-size matting's cut-out is shown last, at the photo's size, under the chain's number.
  ASSERT_FALSE(view.images.empty());
  EXPECT_EQ(view.images.back()->width, 640);
  EXPECT_EQ(engine->shownCutOutNumber(), engine->newestRequestNumber());
  EXPECT_EQ(engine->keptTrimapMaskNumber(), engine->newestRequestNumber());
  const TrimapMask mask = engine->keptTrimapMask();
  ASSERT_TRUE(mask);
  EXPECT_EQ(cv::Size(mask.width, mask.height), cv::Size(640, 480));
}

TEST_F(FocusPresets, AStrokeSoonAfterAPresetRunsItsOwnChain) {
  ASSERT_EQ(importCutPhoto(640, 480), 0);
  engine->setBlurMode(1);
  engine->changeBrush("pen_1.bru");
  engine->changeColor(0x0000FF);
  engine->setBlurType(2);
  // The stroke comes while the preset's deferred regions still wait: their timer is not run
  // before it, however long a busy machine makes this pause.
  const auto until = Clock::now() + std::chrono::milliseconds(100);
  while (Clock::now() < until) {
    engine->drainHandOvers();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  strokeThroughEngine({{250, 200}, {300, 220}, {350, 240}, {400, 260}});
  ASSERT_TRUE(settle());
  EXPECT_EQ(log.startedCodes(), (std::vector<int>{5, 8, 9, 4, 6, 7}));
}

}  // namespace
}  // namespace focustest
