// Opening and creating a document, and how a stroke is logged.
#include <filesystem>

#include "CanvasFixture.h"

using canvasfix::Events;

using CanvasDocument = CanvasTest;

// A fresh file is expected to hold one active paint layer (id 1, order 1.0, alpha 255) and a log
// of one layer-add event at index 1.
TEST_F(CanvasDocument, NewFileHoldsOneActivePaintLayerAndItsAddEvent) {
  std::vector<sk_layer_info> rows;
  ASSERT_EQ(canvas->GetDatabase()->ReadLayerInfo(-1, rows), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].layerID, 1);
  EXPECT_EQ(rows[0].layerType, 0);
  EXPECT_EQ(rows[0].dOrder, 1.0);
  EXPECT_EQ(rows[0].nAlpha, 255);
  EXPECT_EQ(rows[0].bActive, 1);
  EXPECT_EQ(canvas->Layer_GetActive(), 1);

  const auto events = Events(*canvas);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].EventIndex, 1);
  EXPECT_EQ(events[0].EventClass, kEventLayerAdd);
  EXPECT_EQ(events[0].Para1, 1.0f);
  EXPECT_EQ(events[0].Para2, 0.0f);
  EXPECT_EQ(events[0].Para3, 0.0f);
}

TEST_F(CanvasDocument, StrokeOfThreePointsIsLoggedUnderOneStrokeID) {
  const int strokeID = canvas->GetStrokeID();
  canvas->SetRecordMode(1);
  canvas->BeginOneStroke();
  canvas->StrokeTo(brush.get(), 0x0000ff, 0, 0, 1.0f, 0.01f, nullptr);
  canvas->StrokeTo(brush.get(), 0x0000ff, 5, 0, 1.0f, 0.01f, nullptr);
  // The add event is 1, the begin event 2 and the two points 3 and 4, so the cursor reads 4 while
  // the stored maximum is still expected at 2.
  EXPECT_EQ(canvas->GetCurEventIndex(), 4);
  EXPECT_EQ(canvas->GetMaxEventIndex(), 2);
  canvas->StrokeTo(brush.get(), 0x0000ff, 10, 0, 1.0f, 0.01f, nullptr);
  canvas->EndOneStroke();
  // The third point is 5 and the end event 6, and the whole stroke shares one stroke id.
  EXPECT_EQ(canvas->GetCurEventIndex(), 6);
  EXPECT_EQ(canvas->GetMaxEventIndex(), 6);
  EXPECT_EQ(canvas->GetStrokeID(), strokeID + 1);

  const auto events = Events(*canvas);
  ASSERT_EQ(events.size(), 6u);
  const int classes[] = {kEventBeginOneStroke, kEventStrokeTo, kEventStrokeTo, kEventStrokeTo,
                         kEventEndOneStroke};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i + 1].EventIndex, i + 2);
    EXPECT_EQ(events[i + 1].EventClass, classes[i]);
    EXPECT_EQ(events[i + 1].StrokeID, strokeID);
  }
  EXPECT_EQ(events[1].Para1, 1.0f);
  EXPECT_EQ(events[5].Para1, 1.0f);
  // The second point's event carries the colour 0x0000ff in Para2 and its x of 5 in Para3.
  EXPECT_EQ(events[3].Para2, float(0x0000ff));
  EXPECT_EQ(events[3].Para3, 5.0f);

  // After reopening, the six events, the cursor and the single layer come back from the file; the
  // stroke id only has to be past the one used.
  Reopen();
  EXPECT_EQ(Events(*canvas).size(), 6u);
  EXPECT_EQ(canvas->GetCurEventIndex(), 6);
  EXPECT_EQ(canvas->Layer_GetCount(), 1);
  EXPECT_GT(canvas->GetStrokeID(), strokeID);
}

TEST_F(CanvasDocument, PathInMissingFolderGivesAnEmptyCanvasAndNoFile) {
  // The fixture's canvas is released so that only the canvas on the unopenable path is alive.
  canvas.reset();
  const std::string missing = (dir / "missing" / "doc.skdb").string();
  CPaintCanvas broken(missing, -128, -128, 256, 256, canvasfix::CountingCallback, 256, 256);
  // With no file behind it, both indices read -1, no layer exists, every layer call fails with -1,
  // and the stroke calls must not create the file.
  EXPECT_EQ(broken.GetCurEventIndex(), -1);
  EXPECT_EQ(broken.GetMaxEventIndex(), -1);
  EXPECT_EQ(broken.Layer_GetCount(), 0);
  EXPECT_EQ(broken.Layer_GetActive(), -1);
  EXPECT_EQ(broken.Layer_Delete(1), -1);
  EXPECT_EQ(broken.Layer_SetVisible(1, 0), -1);
  EXPECT_EQ(broken.Layer_SetAlpha(1, 10, 1), -1);
  EXPECT_EQ(broken.Layer_Add(0, 0), -1);
  EXPECT_EQ(broken.UndoStroke(), -1);
  broken.SetRecordMode(1);
  broken.BeginOneStroke();
  broken.StrokeTo(brush.get(), 0xff, 0, 0, 1.0f, 0.01f, nullptr);
  broken.EndOneStroke();
  EXPECT_FALSE(std::filesystem::exists(missing));
}
