// The flat document boundary: recording mode, forwarding to the canvas, image import, the queue
// drain and creation on files that cannot be opened.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FacadeFixture.h"
#include "FileSizeLimit.h"
#include "RemoveTree.h"

using facadefix::FacadeTest;
using facadefix::Quiet;

// Each case draws a stroke and undoes it, so there is a redo to lose, and then makes one call. A
// recorded call cuts off the redo history, so RedoStroke answers -1. Any other call leaves the
// undone stroke in place, so RedoStroke answers 0. Calls on layer 4242, which the document does
// not have, are still expected to count as recorded.
TEST_F(FacadeTest, FacadeRecTable) {
  const int layer = Doc_Layer_GetActive(doc);
  // A second paint layer gives SetCellsColor a target other than the active layer; a negative
  // answer means it was not added.
  const int spare = Doc_Layer_AddPaint(doc, 1);
  ASSERT_GE(spare, 0);
  TEXT_DRAWING_FORMAT format{};
  const std::array<std::uint8_t, 4> pixel{1, 2, 3, 4};
  std::array<int, 4> out{};
  float point[2] = {10, 20};
  char name[DOC_STRING_MAX];
  // 256 * 256 RGBA bytes hold the whole-canvas export once out is set to 256 x 256, and also any
  // 64 x 64 tile or 8 x 8 copy.
  std::vector<std::uint8_t> image(256 * 256 * 4);
  struct Case {
    const char* name;
    bool rec;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"BeginOneStroke", true, [&] { Doc_BeginOneStroke(doc); Doc_EndOneStroke(doc); }},
      {"LayerBeginOneStroke", true, [&] { Doc_LayerBeginOneStroke(doc, layer); Doc_LayerEndOneStroke(doc, layer); }},
      {"Layer_Add", true, [&] { Doc_Layer_Add(doc, 0, 99); }},
      {"Layer_AddPaint", true, [&] { Doc_Layer_AddPaint(doc, 0); }},
      {"Layer_AddImage", true, [&] { Doc_Layer_AddImage(doc, 3, 0, pixel.data(), 1, 1, 0, 0); }},
      {"ImportImageData", true, [&] { Doc_LayerPaint_ImportImageData(doc, 4242, pixel.data(), 1, 1, 0, 0); }},
      {"Layer_Copy", true, [&] { Doc_Layer_Copy(doc, 4242); }},
      {"Layer_ConvertType", true, [&] { Doc_Layer_ConvertType(doc, 4242, 0); }},
      {"Layer_Delete", true, [&] { Doc_Layer_Delete(doc, 4242, 0); }},
      {"Layer_ChangeOrder", true, [&] { Doc_Layer_ChangeOrder(doc, 4242, 0); }},
      {"Layer_SetActive", true, [&] { Doc_Layer_SetActive(doc, 4242); }},
      {"Layer_SetSelectionActive", true, [&] { Doc_Layer_SetSelectionActive(doc, 0); }},
      {"Layer_SetOffset", true, [&] { Doc_Layer_SetOffset(doc, 4242, 1, 1); }},
      {"Layer_SetMoveOffset", true, [&] { Doc_Layer_SetMoveOffset(doc, 4242, 1, 1); }},
      {"Layer_SetVisible", true, [&] { Doc_Layer_SetVisible(doc, 4242, 1); }},
      {"Layer_SetAlpha", true, [&] { Doc_Layer_SetAlpha(doc, 4242, 10, 1); }},
      {"Layer_Clear", true, [&] { Doc_Layer_Clear(doc, 4242); }},
      {"Layer_ApplyTransform", true, [&] { Doc_Layer_ApplyTransform(doc, 4242, 1, 0, 0, 1, 0, 0); }},
      {"Text_SetFont", true, [&] { Doc_Text_SetFont(doc, 4242, "", 12, 0); }},
      {"Text_SetText", true, [&] { Doc_Text_SetText(doc, 4242, "a"); }},
      {"Text_SetFormat", true, [&] { Doc_Text_SetFormat(doc, 4242, &format, 1); }},
      {"Layer_AddFilter", true, [&] { Doc_Layer_AddFilter(doc, 4242, "x"); }},
      {"Layer_RemoveFilter", true, [&] { Doc_Layer_RemoveFilter(doc, 4242, 0); }},
      {"Layer_SetFilterParam", true, [&] { Doc_Layer_SetFilterParam(doc, 4242, 0, 0, UNI_VALUE{}, 1); }},
      {"Layer_UpdateCell", true, [&] { Doc_Layer_UpdateCell(doc, 4242, 0, 0, 1); }},
      {"Layer_SaveCell", true, [&] { Doc_Layer_SaveCell(doc, 4242, 0, 0); }},
      {"SetBackground", true, [&] { Doc_SetBackground(doc, "x.png", 0, 0); }},
      {"SetBackgroundRatio", true, [&] { Doc_SetBackgroundRatio(doc, 1.0f, 1); }},
      {"Reserved4", true, [&] { Doc_Reserved4(doc, 0, 0, 0); }},
      {"Layer_GetActive", false, [&] { Doc_Layer_GetActive(doc); }},
      {"Layer_GetAlpha", false, [&] { Doc_Layer_GetAlpha(doc, layer); }},
      {"Layer_GetCount", false, [&] { Doc_Layer_GetCount(doc); }},
      {"Text_GetFormat", false, [&] { Doc_Text_GetFormat(doc, layer); }},
      {"StrokeTo", false, [&] { Doc_StrokeTo(doc, brush.get(), 0xff, 200, 200, 1.0f, 0.01f); }},
      {"SetCellsColor", false, [&] { Doc_SetCellsColor(doc, spare, 0, 0, 0xff0000ff, 1, 1); }},
      {"SetPreviewTransform", false, [&] { Doc_Layer_SetPreviewTransform(doc, layer, 1, 0, 0, 1, 0, 0); }},
      {"ClearPreviewTransform", false, [&] { Doc_Layer_ClearPreviewTransform(doc, layer); }},
      {"Text_SetRenderFlag", false, [&] { Doc_Text_SetRenderFlag(doc, layer, 1); }},
      {"RefreshDisplay", false, [&] { Doc_RefreshDisplay(doc); }},
      {"Flush", false, [&] { Doc_Flush(doc); }},
      {"GetViewRect", false, [&] { Doc_GetViewRect(doc, &out[0], &out[1], &out[2], &out[3]); }},
      {"SetViewRect", false, [&] { Doc_SetViewRect(doc, -64, -64, 128, 128); }},
      {"Display", false, [&] { Doc_Display(doc, 0, 0, 64, 64); }},
      {"DisplayRect", false, [&] { Doc_DisplayRect(doc, 0, 0, 256, 256, 0, 0, 64, 64); }},
      {"RefreshLayers", false, [&] { Doc_RefreshLayers(doc); }},
      {"RefreshActiveLayer", false, [&] { Doc_RefreshActiveLayer(doc); }},
      {"WaitRefreshDone", false, [&] { Doc_WaitRefreshDone(doc); }},
      {"ComposeVisibleLayers", false, [&] { Doc_ComposeVisibleLayers(doc); }},
      {"StopLayerLoaders", false, [&] { Doc_StopLayerLoaders(doc); }},
      {"GetBoundRect", false, [&] { Doc_GetBoundRect(doc, -1, &out[0], &out[1], &out[2], &out[3]); }},
      {"CanvasToView", false, [&] { Doc_CanvasToView(doc, point); }},
      {"ViewToCanvas", false, [&] { Doc_ViewToCanvas(doc, point); }},
      {"GetBackground", false, [&] { Doc_GetBackground(doc, name); }},
      {"GetBackgroundRatio", false, [&] { Doc_GetBackgroundRatio(doc); }},
      {"GetExportTileCount", false, [&] { Doc_GetExportTileCount(doc, &out[0], &out[1], 64, 64); }},
      {"ExportTileToImageBuf", false, [&] { Doc_ExportTileToImageBuf(doc, image.data(), 0, 0, &out[0], &out[1], 64, 64); }},
      {"ExportAllToImageBuf", false, [&] { out[0] = out[1] = 256; Doc_ExportAllToImageBuf(doc, image.data(), &out[0], &out[1]); }},
      {"Layer_GetFilterCount", false, [&] { Doc_Layer_GetFilterCount(doc, layer); }},
      {"Layer_GetFilterName", false, [&] { Doc_Layer_GetFilterName(doc, layer, 0, name); }},
      {"Layer_GetFilterParam", false, [&] { Doc_Layer_GetFilterParam(doc, layer, 0, 0); }},
      {"SetTempSign", false, [&] { Doc_SetTempSign(doc, 1, 0, 0, 9, 0, 9, 9, 0, 9, 4, 4, 0); }},
      {"RequestRedraw", false, [&] { Doc_RequestRedraw(doc); }},
      {"CopyToContinuousMemory", false, [&] { Doc_Layer_CopyToContinuousMemory(doc, layer, 0, 0, 8, 8, image.data()); }},
  };
  for (const Case& c : cases) {
    // Some cases change the active layer, so each round puts the stroke back on the same layer
    // before drawing.
    Doc_Layer_SetActive(doc, layer);
    Stroke(20, 20, 5);
    // The undo must succeed, or there is nothing to redo and both outcomes of the check below
    // would say nothing.
    ASSERT_EQ(Doc_UndoStroke(doc), 0) << c.name;
    c.call();
    // For example, Layer_Clear (rec true) expects -1, while Flush (rec false) expects 0.
    EXPECT_EQ(Doc_RedoStroke(doc), c.rec ? -1 : 0) << c.name;
  }
}

TEST_F(FacadeTest, FacadeAddImageLogsReadsBackAndPlacesTheLayer) {
  const std::vector<std::uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255,
                                          15, 25, 35, 255, 45, 55, 65, 255, 75, 85, 95, 255};
  // The event index the AddImage call will write first: one past the highest index already stored.
  const int first = doc->canvas->GetDatabase()->GetMaxEventIndex() + 1;
  const int count = Doc_Layer_GetCount(doc);
  ASSERT_EQ(Doc_Layer_AddImage(doc, DOC_LAYER_PAINT, count, rgba.data(), 3, 2, 10, 20), 0);
  // The events are queued, so they are flushed before EventClassesFrom reads them from the store.
  Doc_Flush(doc);
  // AddImage writes exactly these six event classes, in this order, starting at first.
  EXPECT_EQ(EventClassesFrom(first), (std::vector<int>{30, 37, 42, 10, 80, 11}));
  // The layer was inserted at order count, so it is found again by that order.
  const int id = Doc_Layer_GetIDByOrder(doc, count);
  std::vector<std::uint8_t> back(rgba.size(), 0);
  // Copying the 3 x 2 area from origin 0,0 gives back the 24 bytes passed in, byte for byte.
  EXPECT_EQ(Doc_Layer_CopyToContinuousMemory(doc, id, 0, 0, 3, 2, back.data()), 0);
  EXPECT_EQ(back, rgba);
  int x = 0, y = 0, w = 0, h = 0;
  // The bounds are the placement 10,20 given to AddImage, with the image's size of 3 by 2.
  EXPECT_EQ(Doc_GetBoundRect(doc, id, &x, &y, &w, &h), 0);
  EXPECT_EQ((std::array{x, y, w, h}), (std::array{10, 20, 3, 2}));

  // A selection layer cannot be made from an image: the call answers -1, and the count below shows
  // no layer was added.
  EXPECT_EQ(Doc_Layer_AddImage(doc, DOC_LAYER_SELECTION, 0, rgba.data(), 3, 2, 0, 0), -1);
  EXPECT_EQ(Doc_Layer_GetCount(doc), count + 1);
  // A missing layer leaves the buffer untouched and still answers 0.
  std::vector<std::uint8_t> untouched(rgba.size(), 7);
  EXPECT_EQ(Doc_Layer_CopyToContinuousMemory(doc, 4242, 0, 0, 3, 2, untouched.data()), 0);
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(rgba.size(), 7));
}

namespace {
// Opens the file read-only and returns the first column of the first row as text. It answers an
// empty string when opening, preparing or stepping fails, or when the value is NULL.
std::string QueryOne(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // sqlite3_finalize on a null statement does nothing, so this runs even when prepare failed.
    sqlite3_finalize(st);
  }
  // Runs even when open failed, because sqlite3_open_v2 can hand back a handle that still has to
  // be closed.
  sqlite3_close(db);
  return out;
}
}  // namespace

TEST_F(FacadeTest, FacadeFlushLeavesACopyableConsistentFile) {
  Stroke(20, 100, 500);
  // After Flush answers 0, everything queued is on disk, so a plain file copy taken now must read
  // back whole.
  ASSERT_EQ(Doc_Flush(doc), 0);
  const std::string copy = (dir / "copy.skdb").string();
  ASSERT_TRUE(std::filesystem::copy_file(path, copy));
  // Committed pages may still sit in a side file next to the database, so any side file that
  // exists is copied with it.
  for (const char* suffix : {"-wal", "-journal"})
    if (std::filesystem::exists(path + suffix))
      std::filesystem::copy_file(path + suffix, copy + suffix);
  EXPECT_EQ(QueryOne(copy, "PRAGMA integrity_check"), "ok");
  // The newest stored event must be class 11, the last class a stroke writes, as the AddImage
  // sequence above also shows.
  EXPECT_EQ(QueryOne(copy, "SELECT EventClass FROM EventDataInfo ORDER BY EventIndex DESC LIMIT 1"),
            "11");
  const std::string cells =
      "SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = "
      "(SELECT MAX(StrokeID) FROM StrokesDataInfo)";
  // The newest stroke's cell count is the same in the copy and the original, and it is not zero.
  EXPECT_EQ(QueryOne(copy, cells), QueryOne(path, cells));
  EXPECT_NE(QueryOne(copy, cells), "0");
}

// A logged call outside a change opens a change of its own, which earlier work not yet stored
// refuses: the call fails and changes nothing, and works once there is room.
TEST_F(FacadeTest, FacadeLoggedCallWhileEarlierWorkIsNotStoredFailsAndChangesNothing) {
  Stroke(20, 20, 5);  // in recording mode from here on
  const int layer = Doc_Layer_GetActive(doc);
  ASSERT_EQ(Doc_Layer_IsVisible(doc, layer), 1);
  ASSERT_EQ(Doc_Flush(doc), 0);
  const std::string brushFile = (dir / "round4.bru").string();
  int logged = 0;
  {
    // While this guard is in scope, Flush answers -1, so the brush events logged below stay
    // unstored.
    test::FileSizeLimit limit(0);
    // Logged outside any change: the writer keeps their events.
    CR_HBRUSH made = Doc_Brush_Create(doc, brushFile.c_str());
    ASSERT_NE(made, nullptr);
    Doc_Brush_Destroy(doc, made);
    ASSERT_EQ(Doc_Flush(doc), -1);
    // The current event index after the brush events were logged; the refused call must not move
    // it.
    logged = doc->canvas->GetCurEventIndex();
    // With unstored work pending, SetVisible fails: the layer stays visible and no event is added.
    EXPECT_EQ(Doc_Layer_SetVisible(doc, layer, 0), -1);
    EXPECT_EQ(Doc_Layer_IsVisible(doc, layer), 1);
    EXPECT_EQ(doc->canvas->GetCurEventIndex(), logged);
  }
  // Once the guard is gone, the pending work stores. The highest stored index then equals logged,
  // so the refused call left nothing behind.
  ASSERT_EQ(Doc_Flush(doc), 0);
  EXPECT_EQ(doc->canvas->GetDatabase()->GetMaxEventIndex(), logged);
  EXPECT_EQ(Doc_Layer_SetVisible(doc, layer, 0), 0);
  EXPECT_EQ(Doc_Layer_IsVisible(doc, layer), 0);
  // Exactly one new event follows, the layer visibility change.
  EXPECT_EQ(EventClassesFrom(logged + 1), std::vector<int>{kEventLayerSetVisible});
}

// A cache cleaner removes the document's folder after an undo: the next stroke, whose start cuts
// off the undone one, is stored in the document made again rather than refused.
TEST_F(FacadeTest, FacadeStrokeAfterAnUndoAndTheFoldersRemovalIsStored) {
  Stroke(20, 20, 5);
  Stroke(40, 40, 5);
  // The second stroke is undone and its undo flushed before the folder goes, so the next stroke
  // must cut it off.
  ASSERT_EQ(Doc_UndoStroke(doc), 0);
  ASSERT_EQ(Doc_Flush(doc), 0);
  // An empty answer means the whole folder, database included, was removed.
  ASSERT_EQ(test::removeTree(dir.path()), "");

  // Standard output is captured so that any "Error4" text the store prints during the stroke fails
  // the test.
  testing::internal::CaptureStdout();
  Stroke(60, 60, 7);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("Error4"), std::string::npos) << printed;
  EXPECT_EQ(Doc_Flush(doc), 0);
  char why[DOC_STRING_MAX] = "";
  // An empty failure text means no store failure was recorded.
  Doc_GetStoreFailure(doc, why);
  EXPECT_STREQ(why, "");
  // The first stroke and the new one are in the file, points (5) and all; the undone one is cut off.
  EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = 10"), "2");
  // 12 point events: 5 from the first stroke plus 7 from the new one, and none from the undone
  // stroke.
  EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = 5"), "12");
  EXPECT_EQ(QueryOne(path, "SELECT EventClass FROM EventDataInfo ORDER BY EventIndex DESC LIMIT 1"), "11");
  // The newest event's stroke has stored cells, so the stroke's drawing reached the document made
  // again.
  EXPECT_NE(QueryOne(path, "SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = "
                           "(SELECT StrokeID FROM EventDataInfo ORDER BY EventIndex DESC LIMIT 1)"),
            "0");
}

TEST_F(FacadeTest, FacadeCreateRefusesUnopenableFilesAndOpensExistingOnes) {
  const std::string missing = (dir / "no-such-folder" / "doc.skdb").string();
  // A path inside a folder that does not exist is refused, and the folder is not created as a side
  // effect.
  EXPECT_EQ(Open(missing), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
  // Playback creation with that same missing source is refused as well.
  EXPECT_EQ(Doc_Play_CreateWithRect((dir / "scratch.skdb").c_str(), missing.c_str(), Quiet, 0, 0,
                                    8, 8),
            nullptr);

  ASSERT_GE(Doc_Layer_AddPaint(doc, 1), 0);
  const int count = Doc_Layer_GetCount(doc);
  // The document is closed and reopened from the same path; the added layer must still be counted.
  Doc_Destroy(doc);
  doc = Open(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Doc_Layer_GetCount(doc), count);
}

TEST_F(FacadeTest, FacadeForwardsViewSignBackgroundExportAndPreviewsInOrder) {
  CPaintCanvas& canvas = *doc->canvas;
  const int layer = Doc_Layer_GetActive(doc);
  Stroke(-100, 60, 150);

  std::array<int, 4> view{};
  EXPECT_EQ(Doc_SetViewRect(doc, -100, -60, 200, 120), 0);
  EXPECT_EQ(Doc_GetViewRect(doc, &view[0], &view[1], &view[2], &view[3]), 0);
  EXPECT_EQ(view, (std::array{-100, -60, 200, 120}));
  // A width of 0 is refused by the canvas, and the facade passes the -1 on.
  EXPECT_EQ(Doc_SetViewRect(doc, 0, 0, 0, 8), -1);  // the canvas's refusal comes through
  EXPECT_EQ(Doc_WaitRefreshDone(doc), 0);
  float point[2] = {10, -20};
  float x = 10, y = -20;
  canvas.CanvasToView(&x, &y);
  Doc_CanvasToView(doc, point);
  // The facade's conversion must give exactly the canvas's own result for the same point.
  EXPECT_EQ(point[0], x);
  EXPECT_EQ(point[1], y);
  // Converting back returns the starting point 10,-20 to within 1e-3, since float rounding forbids
  // exact equality.
  Doc_ViewToCanvas(doc, point);
  EXPECT_NEAR(point[0], 10, 1e-3);
  EXPECT_NEAR(point[1], -20, 1e-3);

  // The arguments are a shown flag, five x,y pairs holding 1 to 10, and handle 3. Point i is
  // therefore (2i+1, 2i+2): point 0 is 1,2 and point 4 is 9,10.
  Doc_SetTempSign(doc, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3);
  const CTempSignManagerment& sign = canvas.GetTempSign();
  EXPECT_TRUE(sign.IsShown());
  EXPECT_EQ(sign.GetHandleID(), 3);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sign.GetPoints()[i].x, float(2 * i + 1)) << i;
    EXPECT_EQ(sign.GetPoints()[i].y, float(2 * i + 2)) << i;
  }
  Doc_SetTempSign(doc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
  EXPECT_FALSE(sign.IsShown());

  EXPECT_EQ(Doc_SetBackground(doc, "mat-background.png", 1, 1), 0);
  EXPECT_EQ(Doc_SetBackgroundRatio(doc, 2.0f, 1), 0);
  EXPECT_EQ(Doc_GetBackgroundRatio(doc), 2.0f);
  // A negative ratio is refused.
  EXPECT_EQ(Doc_SetBackgroundRatio(doc, -1.0f, 1), -1);
  // A picture that cannot be found is refused, and the name set before it stays in place.
  EXPECT_EQ(Doc_SetBackground(doc, "no-such-picture.png", 1, 1), -1);
  char name[DOC_STRING_MAX];
  EXPECT_EQ(Doc_GetBackground(doc, name), 0);
  EXPECT_STREQ(name, "mat-background.png");

  // Columns and rows come first in the facade, last in the canvas.
  int columns = 0, rows = 0, across = 0, down = 0;
  // Tiles of 64 x 256 give unequal columns and rows, so swapping the facade's argument order would
  // show up here.
  EXPECT_EQ(Doc_GetExportTileCount(doc, &columns, &rows, 64, 256), 0);
  canvas.GetExportTileCount(64, 256, &across, &down);
  EXPECT_EQ((std::array{columns, rows}), (std::array{across, down}));
  EXPECT_NE(columns, rows);
  std::vector<std::uint8_t> tile(64 * 64 * 4, 0), direct(tile.size(), 0);
  int w = 0, h = 0;
  EXPECT_EQ(Doc_ExportTileToImageBuf(doc, tile.data(), 1, 0, &w, &h, 64, 64), 0);
  // Null width and height pointers are accepted, and the call still succeeds.
  EXPECT_EQ(Doc_ExportTileToImageBuf(doc, tile.data(), 1, 0, nullptr, nullptr, 64, 64), 0);
  int dw = 0, dh = 0;
  // The same tile is exported straight from the canvas, so the facade's output can be compared
  // byte for byte.
  canvas.ExportTileToImageBuf(direct.data(), 1, 0, &dw, &dh, 64, 64);
  EXPECT_EQ((std::array{w, h}), (std::array{dw, dh}));
  EXPECT_EQ(tile, direct);

  // A move offset is only a preview; it is read back as the layer's preview offset.
  EXPECT_EQ(Doc_Layer_SetMoveOffset(doc, layer, 5, 7), 0);
  int ox = 0, oy = 0;
  ASSERT_EQ(canvas.Layer_Find(layer)->GetPreviewOffset(&ox, &oy), 0);
  EXPECT_EQ((std::array{ox, oy}), (std::array{5, 7}));
  EXPECT_EQ(Doc_Layer_SetPreviewTransform(doc, layer, 1, 2, 3, 4, 5, 6), 0);
  AFFINE_TRANSFORM t{};
  ASSERT_EQ(canvas.Layer_GetPreviewTransform(layer, &t), 0);
  EXPECT_EQ((std::array{t.a, t.b, t.c, t.d, t.tx, t.ty}), (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Doc_Layer_ClearPreviewTransform(doc, layer), 0);
  // After clearing, the canvas has no preview transform to report, so it answers -1.
  EXPECT_EQ(canvas.Layer_GetPreviewTransform(layer, &t), -1);
  // On a layer the document does not have, both preview setters answer -1.
  EXPECT_EQ(Doc_Layer_SetMoveOffset(doc, 4242, 5, 7), -1);
  EXPECT_EQ(Doc_Layer_SetPreviewTransform(doc, 4242, 1, 0, 0, 1, 0, 0), -1);
}

// The host draws frames while a refresh runs, so that its steps are taken, and only then.
TEST_F(FacadeTest, FacadeSaysWhileARefreshRuns) {
  Stroke(-100, 60, 150);
  EXPECT_EQ(Doc_WaitRefreshDone(doc), 0);
  // After a wait, no refresh is running.
  EXPECT_EQ(Doc_IsRefreshing(doc), 0);
  EXPECT_EQ(Doc_RefreshLayers(doc), 0);
  // RefreshLayers starts a refresh at once, and it stays running until waited on.
  EXPECT_EQ(Doc_IsRefreshing(doc), 1);
  EXPECT_EQ(Doc_WaitRefreshDone(doc), 0);
  EXPECT_EQ(Doc_IsRefreshing(doc), 0);
  // A changed view waits for a refresh someone starts: no step to take meanwhile.
  EXPECT_EQ(Doc_SetViewRect(doc, -100, -60, 200, 120), 0);
  // Changing the view does not start a refresh by itself.
  EXPECT_EQ(Doc_IsRefreshing(doc), 0);
  EXPECT_EQ(Doc_RefreshLayers(doc), 0);
  EXPECT_EQ(Doc_IsRefreshing(doc), 1);
  EXPECT_EQ(Doc_WaitRefreshDone(doc), 0);
  EXPECT_EQ(Doc_IsRefreshing(doc), 0);
}

// The plug-in's worker reads layers back while the drawing thread adds and removes them.
TEST_F(FacadeTest, FacadeWorkerReadsWhileLayersChange) {
  const int layer = Doc_Layer_GetActive(doc);
  Stroke(20, 20, 50);
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  // The worker keeps reading the union bounds and the first layer's 64 x 64 pixels until told to
  // stop. Only reads where both calls succeed are counted.
  std::thread worker([&] {
    std::vector<std::uint8_t> pixels(64 * 64 * 4);
    int x, y, w, h;
    while (!stop.load()) {
      if (Doc_GetBoundRect(doc, -1, &x, &y, &w, &h) == 0 &&
          Doc_Layer_CopyToContinuousMemory(doc, layer, 0, 0, 64, 64, pixels.data()) == 0)
        reads.fetch_add(1);
    }
  });
  // Forty times, the drawing thread adds a layer, moves it and deletes it, changing the layer list
  // under the worker.
  for (int i = 0; i < 40; ++i) {
    const int added = Doc_Layer_AddPaint(doc, 1);
    Doc_Layer_SetOffset(doc, added, i, i);
    Doc_Layer_Delete(doc, added, 0);
  }
  stop = true;
  // The worker is joined before the asserts, so it has stopped reading the document first.
  worker.join();
  // At least one read succeeded while the layers changed.
  EXPECT_GT(reads.load(), 0);
  int x = 0, y = 0, w = 0, h = 0;
  // The first layer came through all of the changes with its drawn bounds intact.
  EXPECT_EQ(Doc_GetBoundRect(doc, layer, &x, &y, &w, &h), 0);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
}
