#include <cmath>
#include <opencv2/imgcodecs.hpp>

#include "CanvasFixture.h"
#include "DisplayTexture.h"

namespace {

using CanvasBackground = CanvasTest;
using CanvasOps = CanvasTest;

// The events of a class, oldest first.
std::vector<myeventinfo> EventsOf(CPaintCanvas& canvas, int eventClass) {
  std::vector<myeventinfo> out;
  for (const myeventinfo& e : canvasfix::Events(canvas))
    if (e.EventClass == eventClass) out.push_back(e);
  return out;
}

// A blue PNG of the size; its path.
std::string Picture(const test::TempDir& dir, const std::string& name, int w, int h) {
  const std::string path = (dir / name).string();
  EXPECT_TRUE(cv::imwrite(path, cv::Mat(h, w, CV_8UC4, cv::Scalar(255, 0, 0, 255))));
  return path;
}

// The background texture's pixel at (x, y) from its top-left.
std::array<std::uint8_t, 4> BackgroundPixel(CPaintCanvas& canvas, int x, int y) {
  CDisplayTexture& texture = *canvas.GetBackgroundTexture()->GetDisplayTexture();
  std::array<std::uint8_t, 4> px{};
  const scene::PixelRect rect{x, texture.GetHeight() - 1 - y, 1, 1};
  EXPECT_EQ(texture.ReadPixels(px.data(), &rect), 0);
  return px;
}

constexpr std::array<std::uint8_t, 4> kWhite = {255, 255, 255, 255}, kBlue = {0, 0, 255, 255};

TEST_F(CanvasBackground, NewDocumentHasNoPicture) {
  EXPECT_EQ(canvas->GetBackground(), "null");
  EXPECT_EQ(canvas->GetBackgroundRatio(), 1.0f);
  EXPECT_EQ(BackgroundPixel(*canvas, 0, 0), kWhite);
}

TEST_F(CanvasBackground, RefusedRatiosAndPicturesLogNothing) {
  const std::string wide = Picture(dir, "wide.png", 40, 20);
  ASSERT_EQ(canvas->SetBackground(wide, false, false, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(2.0f, 1), 0);
  const size_t events = canvasfix::Events(*canvas).size();
  for (float ratio : {0.0f, -1.0f, std::nanf("")}) {
    EXPECT_EQ(canvas->SetBackgroundRatio(ratio, 1), -1) << ratio;
    EXPECT_EQ(canvas->GetBackgroundRatio(), 2.0f);
  }
  EXPECT_EQ(canvas->SetBackground((dir / "missing.png").string(), false, true, 1), -1);
  EXPECT_EQ(canvas->SetBackground("../x.png", true, true, 1), -1);
  EXPECT_EQ(canvas->GetBackground(), wide);
  EXPECT_EQ(canvasfix::Events(*canvas).size(), events);
  // Still the centred picture at twice its size: 80 × 40 round the origin (texture pixel 128).
  EXPECT_EQ(BackgroundPixel(*canvas, 128 - 39, 128 - 19), kBlue);
  EXPECT_EQ(BackgroundPixel(*canvas, 128 - 41, 128), kWhite);
}

TEST_F(CanvasBackground, ReopenedDocumentShowsTheNewestLoggedPicture) {
  ASSERT_EQ(canvas->SetBackground(Picture(dir, "old.png", 8, 8), false, true, 1), 0);
  const std::string wide = Picture(dir, "wide.png", 40, 20);
  ASSERT_EQ(canvas->SetBackground(wide, false, false, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(0.5f, 1), 0);
  Reopen();
  EXPECT_EQ(canvas->GetBackground(), wide);
  EXPECT_EQ(canvas->GetBackgroundRatio(), 0.5f);
  EXPECT_EQ(BackgroundPixel(*canvas, 128 - 10, 128 - 5), kBlue);  // 20 × 10 round the origin
  EXPECT_EQ(BackgroundPixel(*canvas, 128 + 9, 128 + 4), kBlue);
  EXPECT_EQ(BackgroundPixel(*canvas, 128 + 11, 128), kWhite);
}

TEST_F(CanvasOps, RatioLogsTheCommittedValueBeforeTheDrag) {
  ASSERT_EQ(canvas->SetBackgroundRatio(0.5f, 0), 0);
  EXPECT_TRUE(EventsOf(*canvas, kEventSetBackgroundRatio).empty());
  ASSERT_EQ(canvas->SetBackgroundRatio(0.7f, 1), 0);
  const std::vector<myeventinfo> logged = EventsOf(*canvas, kEventSetBackgroundRatio);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_FLOAT_EQ(logged[0].Para2, 0.7f);
  EXPECT_FLOAT_EQ(logged[0].Para3, 1.0f);
}

TEST_F(CanvasOps, NullBackgroundLogsThePreviousName) {
  const std::string picture = Picture(dir, "tile.png", 8, 8);
  ASSERT_EQ(canvas->SetBackground(picture, false, true, 1), 0);
  ASSERT_EQ(canvas->SetBackground("null", false, false, 1), 0);
  const std::vector<myeventinfo> logged = EventsOf(*canvas, kEventSetBackground);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1].FileName, "null");
  EXPECT_EQ(logged[1].FileNameFrom, picture);
  EXPECT_EQ(logged[1].Para2, 0.0f);
  EXPECT_EQ(logged[1].Para3, 0.0f);
  EXPECT_EQ(logged[1].Para5, 0.0f);
  EXPECT_EQ(logged[1].Para6, 1.0f);
  EXPECT_EQ(logged[0].FileNameFrom, "");
  EXPECT_EQ(canvas->GetBackground(), "null");
}

TEST_F(CanvasOps, UndoAndRedoOfBackgroundChanges) {
  const std::string first = Picture(dir, "first.png", 8, 8);
  const std::string second = Picture(dir, "second.png", 16, 16);
  ASSERT_EQ(canvas->SetBackground(first, false, true, 1), 0);
  ASSERT_EQ(canvas->SetBackground(second, false, false, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(0.5f, 1), 0);

  canvas->UndoStroke();
  EXPECT_EQ(canvas->GetBackgroundRatio(), 1.0f);
  canvas->UndoStroke();
  EXPECT_EQ(canvas->GetBackground(), first);
  EXPECT_TRUE(canvas->GetBackgroundTexture()->IsTiled());
  canvas->RedoStroke();
  EXPECT_EQ(canvas->GetBackground(), second);
  EXPECT_FALSE(canvas->GetBackgroundTexture()->IsTiled());
  canvas->RedoStroke();
  EXPECT_EQ(canvas->GetBackgroundRatio(), 0.5f);

  // After an undo, the next logged ratio records the ratio shown before it.
  canvas->UndoStroke();
  canvas->SetRecordMode(1);
  ASSERT_EQ(canvas->SetBackgroundRatio(0.9f, 1), 0);
  const std::vector<myeventinfo> logged = EventsOf(*canvas, kEventSetBackgroundRatio);
  ASSERT_FALSE(logged.empty());
  EXPECT_FLOAT_EQ(logged.back().Para3, 1.0f);
  canvas->UndoStroke();
  EXPECT_EQ(canvas->GetBackgroundRatio(), 1.0f);
}

TEST_F(CanvasOps, UndoOfTheFirstPictureShowsNone) {
  // The oldest events of a document are never undone: log a few before the picture.
  ASSERT_EQ(canvas->SetBackgroundRatio(0.8f, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(0.9f, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(1.0f, 1), 0);
  const std::string picture = Picture(dir, "first.png", 8, 8);
  ASSERT_EQ(canvas->SetBackground(picture, false, true, 1), 0);
  ASSERT_EQ(EventsOf(*canvas, kEventSetBackground).back().FileNameFrom, "");

  canvas->UndoStroke();
  EXPECT_EQ(canvas->GetBackground(), "null");
  EXPECT_FALSE(canvas->GetBackgroundTexture()->HasImage());
  EXPECT_EQ(BackgroundPixel(*canvas, 128, 128), kWhite);
  canvas->RedoStroke();
  EXPECT_EQ(canvas->GetBackground(), picture);
  EXPECT_EQ(BackgroundPixel(*canvas, 128, 128), kBlue);
}

TEST_F(CanvasOps, SignIsHeldUntilHidden) {
  const skpoint corners[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  canvas->SetTempSign(true, corners, {9, 10}, 5);
  EXPECT_TRUE(canvas->GetTempSign().IsShown());
  EXPECT_EQ(canvas->GetTempSign().GetHandleID(), 5);
  EXPECT_EQ(canvas->GetTempSign().GetPoints()[4].y, 10.0f);
  canvas->SetTempSign(false, corners, {0, 0}, 5);
  EXPECT_FALSE(canvas->GetTempSign().IsShown());
  EXPECT_EQ(canvas->GetTempSign().GetHandleID(), -1);
}

}  // namespace

namespace {

std::vector<myeventinfo> FilterEvents(CPaintCanvas& canvas) {
  std::vector<myeventinfo> out;
  for (const myeventinfo& e : canvasfix::Events(canvas))
    if (e.EventClass == kEventLayerSetFilters) out.push_back(e);
  return out;
}

TEST_F(CanvasOps, FilterChangesOnAnAbsentLayerLogNothing) {
  const int absent = 4242;
  EXPECT_EQ(canvas->Layer_GetFilterCount(absent), -1);
  EXPECT_EQ(canvas->Layer_AddFilter(absent, "Brightness"), -1);
  EXPECT_EQ(canvas->Layer_RemoveFilter(absent, 0), -1);
  EXPECT_EQ(canvas->Layer_SetFilterParam(absent, 0, 1, UniFloat(0.5f), 1), -1);
  EXPECT_EQ(canvas->Layer_GetFilterName(absent, 0), "");
  EXPECT_EQ(canvas->Layer_GetFilterParam(absent, 0, 1).nValue, -1);
  EXPECT_EQ(canvas->Layer_SetMoveOffset(absent, 1, 2), -1);
  EXPECT_TRUE(FilterEvents(*canvas).empty());
}

TEST_F(CanvasOps, SliderDragLogsOnceFromTheValueBeforeIt) {
  const int id = canvas->Layer_GetActive();
  // The first events of a document are never undone: two of no interest come first.
  ASSERT_EQ(canvas->SetBackgroundRatio(0.5f, 1), 0);
  ASSERT_EQ(canvas->SetBackgroundRatio(1.0f, 1), 0);
  ASSERT_EQ(canvas->Layer_AddFilter(id, "Brightness"), 0);
  const std::string beforeDrag = canvas->Layer_GetFilterChain(id);
  for (float v : {0.1f, 0.2f, 0.3f}) ASSERT_EQ(canvas->Layer_SetFilterParam(id, 0, 1, UniFloat(v), 0), 0);
  ASSERT_EQ(canvas->Layer_SetFilterParam(id, 0, 1, UniFloat(0.4f), 1), 0);
  const std::vector<myeventinfo> logged = FilterEvents(*canvas);
  ASSERT_EQ(logged.size(), 2u);  // the add and the recorded set
  EXPECT_EQ(logged[1].FileNameFrom, beforeDrag);
  EXPECT_EQ(logged[1].FileName, canvas->Layer_GetFilterChain(id));
  EXPECT_NE(logged[1].FileName, beforeDrag);
  EXPECT_EQ(logged[1].Para1, float(id));

  // Undo returns to the value before the drag, redo to the recorded one.
  canvas->UndoStroke();
  EXPECT_FLOAT_EQ(canvas->Layer_GetFilterParam(id, 0, 1).fValue, 0.0f);
  canvas->RedoStroke();
  EXPECT_FLOAT_EQ(canvas->Layer_GetFilterParam(id, 0, 1).fValue, 0.4f);
  canvas->UndoStroke();
  canvas->UndoStroke();
  EXPECT_EQ(canvas->Layer_GetFilterCount(id), 0);
  canvas->RedoStroke();
  EXPECT_EQ(canvas->Layer_GetFilterName(id, 0), "Brightness");
}

TEST_F(CanvasOps, PreviewTransformUntilCleared) {
  const int id = canvas->Layer_GetActive();
  AFFINE_TRANSFORM t{};
  EXPECT_EQ(canvas->Layer_GetPreviewTransform(id, &t), -1);
  ASSERT_EQ(canvas->Layer_SetPreviewTransform(id, AffineTranslate(AffineIdentity(), 3, 4)), 0);
  ASSERT_EQ(canvas->Layer_GetPreviewTransform(id, &t), 0);
  EXPECT_EQ(t.tx, 3.0f);
  ASSERT_EQ(canvas->Layer_ClearPreviewTransform(id), 0);
  EXPECT_EQ(canvas->Layer_GetPreviewTransform(id, &t), -1);
}

}  // namespace
