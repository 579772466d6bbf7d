// Undo and redo over the event log: strokes, every undoable class, and brush events in between.
#include <functional>

#include "CanvasFixture.h"

using canvasfix::AllZero;
using canvasfix::ReadLayer;
using canvasfix::Snapshot;
using canvasfix::Solid;

namespace {

// Imports a 64 × 48 block of one colour into layer id with its top-left at (x, y). Record mode 1
// is set first, so the import is logged like every other change in these tests, and the import
// must return 0. A failed ASSERT_EQ here ends only this helper, not the calling test.
void Import(CPaintCanvas& c, int id, std::uint32_t colour, int x, int y) {
  c.SetRecordMode(1);
  const auto pixels = Solid(64, 48, colour);
  ASSERT_EQ(c.LayerPaint_ImportImageData(id, pixels.data(), 64, 48, x, y), 0);
}

// Adds a text layer and returns what Layer_Add returns; the text cases then address that layer as
// id 2.
int AddText(CPaintCanvas& c) { return c.Layer_Add(1, kLayerTypeText); }

// One undoable operation. setUp builds the state the change needs, or is nullptr when the
// fixture's canvas is enough. act performs the one change that a single UndoStroke must reverse.
// name labels the instantiated test.
struct UndoCase {
  const char* name;
  std::function<void(CPaintCanvas&)> setUp;
  std::function<void(CPaintCanvas&)> act;
};

// Differs from the default format in FontColor and BPy0, so Text_SetFormat changes the snapshot
// and the test's ASSERT_NE holds.
TEXT_DRAWING_FORMAT BlueFormat() {
  TEXT_DRAWING_FORMAT f = DefaultTextFormat();
  f.FontColor = 0xffff0000u;
  f.BPy0 = 10.0f;
  return f;
}

// Each act must change Snapshot, or the test stops at ASSERT_NE before any undo. Logged steps in
// setUp become earlier events, which the single undo must leave in place.
const UndoCase kUndoCases[] = {
    {"SelectionActive", [](CPaintCanvas& c) { c.Layer_AddSelection(-1); },
     [](CPaintCanvas& c) { c.Layer_SetSelectionActive(1); }},
    {"LayerAdd", nullptr, [](CPaintCanvas& c) { c.Layer_Add(1, 0); }},
    {"DeleteActiveLayer",
     [](CPaintCanvas& c) {
       c.Layer_Add(1, 0);
       // The added layer gets pixels and an alpha of 90 before it is deleted, so undoing the
       // delete must bring back both its content and that property.
       Import(c, 2, 0x00ff00ff, 0, 0);
       c.SetRecordMode(1);
       c.Layer_SetAlpha(2, 90, 1);
     },
     [](CPaintCanvas& c) { c.Layer_Delete(2); }},
    {"DeleteSelectionLayer", [](CPaintCanvas& c) { c.Layer_AddSelection(-1); },
     [](CPaintCanvas& c) { c.Layer_Delete(kSelectionLayerID); }},
    {"SetActive", [](CPaintCanvas& c) { c.Layer_Add(1, 0); },
     [](CPaintCanvas& c) { c.Layer_SetActive(1); }},
    {"ChangeOrder",
     [](CPaintCanvas& c) {
       // Two more layers, so an id 3 exists for Layer_ChangeOrder(3, 0) to move.
       c.Layer_Add(1, 0);
       c.Layer_Add(2, 0);
     },
     [](CPaintCanvas& c) { c.Layer_ChangeOrder(3, 0); }},
    {"SetVisible", nullptr, [](CPaintCanvas& c) { c.Layer_SetVisible(1, 0); }},
    {"SetOffset", nullptr, [](CPaintCanvas& c) { c.Layer_SetOffset(1, 64, 32); }},
    {"SetAlpha", nullptr, [](CPaintCanvas& c) { c.Layer_SetAlpha(1, 100, 1); }},
    {"AddSelection", nullptr, [](CPaintCanvas& c) { c.Layer_AddSelection(-1); }},
    {"TextFont", [](CPaintCanvas& c) { AddText(c); },
     [](CPaintCanvas& c) { c.Text_SetFont(2, "/fonts/other.ttf", 30, 5); }},
    {"TextText", [](CPaintCanvas& c) { AddText(c); },
     [](CPaintCanvas& c) { c.Text_SetText(2, "hello"); }},
    {"TextFormat", [](CPaintCanvas& c) { AddText(c); },
     [](CPaintCanvas& c) { c.Text_SetFormat(2, BlueFormat(), 1); }},
    {"Copy", [](CPaintCanvas& c) { Import(c, 1, 0x40ff80ff, 10, -20); },
     [](CPaintCanvas& c) { c.Layer_Copy(1); }},
    {"ConvertText",
     [](CPaintCanvas& c) {
       AddText(c);
       // The text layer holds text before it is converted, so the conversion has content to carry
       // over.
       c.Text_SetText(2, "Tx");
     },
     [](CPaintCanvas& c) { c.Layer_ConvertType(2, kLayerTypePaint); }},
    {"ClearOfAnotherLayer",
     [](CPaintCanvas& c) {
       Import(c, 1, 0xff0000ff, 0, 0);
       c.SetRecordMode(1);
       c.Layer_Add(1, 0);
       // Layer 1 and the second layer both hold pixels, at x 0 and x 100. Clearing layer 1 must
       // leave the second layer's pixels unchanged in the before and after snapshots.
       Import(c, 2, 0x0000ffff, 100, 0);
     },
     [](CPaintCanvas& c) { c.Layer_Clear(1); }},
    {"TransformOfAnOffsetLayer",
     [](CPaintCanvas& c) {
       Import(c, 1, 0xff0000ff, 0, 0);
       c.SetRecordMode(1);
       // Layer 1 is offset by (64, 32) before the transform, so undo must restore the pixels of a
       // layer that is not at the origin.
       c.Layer_SetOffset(1, 64, 32);
     },
     [](CPaintCanvas& c) { c.Layer_ApplyTransform(1, AFFINE_TRANSFORM{1, 0, 0, 1, 16, 8}); }},
};

// Lets gtest print a case by its name rather than its raw bytes.
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class CanvasUndoClass : public CanvasTest, public testing::WithParamInterface<UndoCase> {};

TEST_P(CanvasUndoClass, UndoRestoresTheStateBeforeAndRedoTheStateAfter) {
  const UndoCase& param = GetParam();
  // The first two events of a document are never undone.
  Line(-100, -100, 3);
  // setUp runs before the snapshot and the cursor are taken, so only act's events lie past the
  // cursor.
  if (param.setUp) param.setUp(*canvas);
  const std::string before = Snapshot(*canvas);
  // The event index before act. One UndoStroke must return exactly here, so each act has to log as
  // one undoable unit.
  const int cursor = canvas->GetCurEventIndex();
  canvas->SetRecordMode(1);
  param.act(*canvas);
  const std::string after = Snapshot(*canvas);
  ASSERT_NE(before, after);

  EXPECT_EQ(canvas->UndoStroke(), 0);
  EXPECT_EQ(Snapshot(*canvas), before);
  EXPECT_EQ(canvas->GetCurEventIndex(), cursor);
  EXPECT_EQ(canvas->RedoStroke(), 0);
  EXPECT_EQ(Snapshot(*canvas), after);
  // Once the change is redone, no event is left to redo, and RedoStroke returns -1.
  EXPECT_EQ(canvas->RedoStroke(), -1);
}

INSTANTIATE_TEST_SUITE_P(CanvasUndo, CanvasUndoClass, testing::ValuesIn(kUndoCases),
                         [](const auto& info) { return std::string(info.param.name); });

using CanvasUndo = CanvasTest;

TEST_F(CanvasUndo, StrokeOfFiftyPointsGoesAndComesBack) {
  // On a fresh canvas there is nothing to undo, so UndoStroke returns -1.
  EXPECT_EQ(canvas->UndoStroke(), -1);
  constexpr LayerRect area{-40, -20, 100, 40};
  ASSERT_TRUE(AllZero(ReadLayer(*canvas, 1, area)));
  // The first event the stroke will log. After the undo, the cursor rests one before it.
  const int begin = canvas->GetMaxEventIndex() + 1;
  Line(-20, 0, 50);
  const auto painted = ReadLayer(*canvas, 1, area);
  ASSERT_FALSE(AllZero(painted));

  EXPECT_EQ(canvas->UndoStroke(), 0);
  EXPECT_TRUE(AllZero(ReadLayer(*canvas, 1, area)));
  EXPECT_EQ(canvas->GetCurEventIndex(), begin - 1);
  EXPECT_EQ(canvas->RedoStroke(), 0);
  // Redo must replay the stroke to the same bytes, not just to some non-empty area.
  EXPECT_EQ(ReadLayer(*canvas, 1, area), painted);
  EXPECT_EQ(canvas->RedoStroke(), -1);
}

TEST_F(CanvasUndo, BrushEventsAfterAStrokeAreSteppedOverInOneUndo) {
  constexpr LayerRect area{-20, -20, 60, 40};
  Line(0, 0, 10);
  // 10000 brush parameter changes are logged after the stroke, cycling values 0 to 6. The one undo
  // must step over all of them and remove the stroke too.
  for (int i = 0; i < 10000; ++i) canvas->Brush_SetParam(brush.get(), 9, float(i % 7));
  EXPECT_EQ(canvas->UndoStroke(), 0);
  EXPECT_TRUE(AllZero(ReadLayer(*canvas, 1, area)));
  // Index 1 is the last of the document's first two events, which are never undone, so the stroke
  // and every brush event after it were passed in a single call.
  EXPECT_EQ(canvas->GetCurEventIndex(), 1);
}

TEST_F(CanvasUndo, StrokeOnADeletedLayerReportsAndMovesOn) {
  Line(0, 0, 5);
  canvas->Layer_Add(1, 0);
  // Taken after Layer_Add, one less than the current index.
  const int strokeEnd = canvas->GetCurEventIndex() - 1;
  canvas->SetRecordMode(1);
  canvas->Layer_Delete(1);
  // A delete while undoing is not logged: the stroke then finds its layer missing.
  canvas->UndoStroke();
  // The two undos reverse the logged delete and then the added layer, so the next undo reaches the
  // stroke.
  canvas->UndoStroke();
  // Stdout is captured to find the message the failing undo prints.
  testing::internal::CaptureStdout();
  canvas->Layer_Delete(1);
  // The undo fails with -32 but still moves the cursor back past the stroke's end, as the last
  // check shows.
  EXPECT_EQ(canvas->UndoStroke(), -32);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("undo for END_ONE_STROKE error"),
            std::string::npos);
  EXPECT_LT(canvas->GetCurEventIndex(), strokeEnd);
}

}  // namespace
