// Recording after an undo cuts off the redo tail: its events but the brush events, and the cells
// of its strokes, and nothing older.
#include <set>

#include "CanvasFixture.h"
#include "DocumentTestFiles.h"

using canvasfix::Events;
using canvasfix::ReadLayer;

namespace {

// Reads the cells table through its own connection to the file, so callers drain the canvas's
// queues first.
std::set<int> StoredStrokes(const std::string& path) {
  docfix::RawDb raw(path);
  std::set<int> strokes;
  for (const std::string& row : raw.rows("SELECT DISTINCT StrokeID FROM StrokesDataInfo"))
    strokes.insert(std::stoi(row));
  return strokes;
}

using RedoTailCut = CanvasTest;

TEST_F(RedoTailCut, UndoneStrokesLoseTheirCellsAndAllButTheirBrushEvents) {
  const int first = canvas->GetStrokeID();
  canvas->SetRecordMode(1);
  canvas->BeginOneStroke();
  canvas->StrokeTo(brush.get(), 0xff, 40, 40, 1.0f, 0.01f, nullptr);
  // A brush setting changes partway through the first stroke, so that stroke logs more than
  // points.
  canvas->Brush_SetParam(brush.get(), 9, 0.5f);
  canvas->StrokeTo(brush.get(), 0xff, 50, 40, 1.0f, 0.01f, nullptr);
  canvas->EndOneStroke();
  const int second = canvas->GetStrokeID();
  Line(-60, -60, 5);
  ASSERT_EQ(canvas->UndoStroke(), 0);
  ASSERT_EQ(canvas->UndoStroke(), 0);
  canvas->GetDatabase()->WaitQueuesEmpty();
  // Before the cut, the second stroke's cells are still in the file.
  ASSERT_TRUE(StoredStrokes(path).count(second));

  // Switching recording back on after the two undos is what cuts the tail.
  canvas->SetRecordMode(1);
  const std::set<int> stored = StoredStrokes(path);
  EXPECT_FALSE(stored.count(first));
  EXPECT_FALSE(stored.count(second));
  int highestKept = 0;
  for (const myeventinfo& e : Events(*canvas)) {
    if (e.StrokeID == first || e.StrokeID == second) {
      // Events of the two undone strokes may remain only in these classes; the cursor must land on
      // the highest index left.
      EXPECT_TRUE(e.EventClass == 3 || e.EventClass == 4 || e.EventClass == 7 || e.EventClass == 8)
          << "event " << e.EventIndex << " class " << e.EventClass;
    }
    highestKept = std::max(highestKept, e.EventIndex);
  }
  EXPECT_GT(highestKept, 1);
  EXPECT_EQ(canvas->GetCurEventIndex(), highestKept);

  const int begin = canvas->GetMaxEventIndex() + 1;
  Line(80, 80, 5);
  // The new stroke is logged straight after the kept events, leaves nothing to redo, and one undo
  // takes the cursor back to begin - 1.
  EXPECT_EQ(begin, highestKept + 1);
  EXPECT_EQ(canvas->RedoStroke(), -1);
  EXPECT_EQ(canvas->UndoStroke(), 0);
  EXPECT_EQ(canvas->GetCurEventIndex(), begin - 1);
}

// A file of the first format: cells of strokes 1-5 on three positions and, of the log, only two
// brush events that its upgrade keeps.
void WriteFirstFormatFile(const std::string& path) {
  docfix::RawDb db(path);
  // The old tables hold cells of strokes 1 to 5, and two log rows whose first values, 5 and 9, are
  // the only event indices.
  docfix::createOldFormatTables(db);
  for (int stroke = 1; stroke <= 5; ++stroke)
    for (const auto& pos : docfix::kOldFormatPositions)
      db.insertCell(stroke, pos[0], pos[1], docfix::cellPattern(100 * stroke + pos[0]), false);
  db.exec("INSERT INTO EventDataInfo VALUES(5, 0, 3, 5, 'brush.bru', 0, 0, 0, 0, 0, 0)");
  db.exec("INSERT INTO EventDataInfo VALUES(9, 0, 7, 5, 'brush.bru', 2, 0.5, 1, 0, 0, 0)");
}

TEST_F(RedoTailCut, FlattenedCellsOfAnUpgradedFileSurviveAStrokeAfterUndo) {
  canvas.reset();
  path = (dir / "old.skdb").string();
  WriteFirstFormatFile(path);
  canvas = Open();
  // The upgraded log's newest index is 9, taken from the second inserted row.
  ASSERT_EQ(canvas->GetMaxEventIndex(), 9);
  const int layer = canvas->Layer_GetActive();
  ASSERT_GT(layer, 0);
  constexpr LayerRect oldArea{-64, 0, 192, 192};
  const auto oldPixels = ReadLayer(*canvas, layer, oldArea);
  docfix::RawDb raw(path);
  const auto oldRows = raw.rows("SELECT StrokeID, posX, posY FROM StrokesDataInfo ORDER BY 1, 2, 3");
  ASSERT_FALSE(oldRows.empty());

  Line(300, -200, 5);
  EXPECT_EQ(canvas->UndoStroke(), 0);
  const int cursor = canvas->GetCurEventIndex();
  // Only the new stroke can be undone; the upgraded strokes give -1 and leave the cursor where it
  // was.
  EXPECT_EQ(canvas->UndoStroke(), -1);
  EXPECT_EQ(canvas->GetCurEventIndex(), cursor);
  canvas->SetRecordMode(1);
  // After the cut, the next stroke id is expected to be 6, one past the five old strokes.
  EXPECT_EQ(canvas->GetStrokeID(), 6);
  Line(300, -200, 5);
  canvas->GetDatabase()->WaitQueuesEmpty();
  // The cut must leave the rows and pixels of the old strokes exactly as they were before the new
  // stroke.
  EXPECT_EQ(raw.rows("SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE StrokeID <= 5 "
                     "ORDER BY 1, 2, 3"),
            oldRows);
  EXPECT_EQ(ReadLayer(*canvas, layer, oldArea), oldPixels);
}

}  // namespace
