// The flat document boundary: handle checks, bounded strings, recording mode, image import,
// the queue drain and creation on files that cannot be opened.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CanvasFixture.h"
#include "DocHandleRegistry.h"
#include "docapi.h"

namespace {

int Quiet(int, int) { return 0; }

class FacadeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok()) << window.error();
    doc = Open(path);
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    if (doc) Doc_Destroy(doc);
  }
  CANVAS_HANDLE Open(const std::string& file) {
    return Doc_CreateWithSize(file.c_str(), Quiet, -128, -128, 256, 256, 256, 256);
  }
  void Stroke(int x, int y, int n) {
    Doc_BeginOneStroke(doc);
    for (int i = 0; i < n; ++i) Doc_StrokeTo(doc, brush.get(), 0x0000ff, x + i % 200, y, 1.0f, 0.01f);
    Doc_EndOneStroke(doc);
  }
  std::vector<int> EventClassesFrom(int first) {
    CPaintCanvas* canvas = doc->canvas;
    std::vector<int> classes;
    for (const myeventinfo& e : canvasfix::EventsFrom(*canvas, first))
      classes.push_back(e.EventClass);
    return classes;
  }

  test::TempDir dir;
  test::EglWindow window{64, 64};
  std::string path = (dir / "doc.skdb").string();
  canvasfix::Brush brush{dir, 4.0};
  CANVAS_HANDLE doc = nullptr;
};

}  // namespace

TEST_F(FacadeTest, FacadeHandlesRefuseNullDestroyedAndForeignPointers) {
  CANVAS_HANDLE destroyed = Open((dir / "other.skdb").string());
  ASSERT_NE(destroyed, nullptr);
  Doc_Destroy(destroyed);
  DocHandle foreign{DocHandleKind::Canvas, doc->canvas};  // same contents, never registered
  for (CANVAS_HANDLE bad : {CANVAS_HANDLE(nullptr), destroyed, &foreign}) {
    EXPECT_EQ(Doc_Layer_GetCount(bad), -1);
    EXPECT_EQ(Doc_Layer_GetActive(bad), -1);
    EXPECT_EQ(Doc_Layer_AddPaint(bad, 0), -1);
    EXPECT_EQ(Doc_UndoStroke(bad), -1);
    EXPECT_EQ(Doc_Flush(bad), -1);
    EXPECT_EQ(Doc_Brush_GetParam(bad, brush.get(), 0), 0.0f);
    EXPECT_EQ(Doc_Layer_GetCellBuffer(bad, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(Doc_Text_GetFormat(bad, 0), TEXT_DRAWING_FORMAT{});
    EXPECT_EQ(Doc_Play_GetState(bad, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr),
              nullptr);
    Doc_StrokeTo(bad, brush.get(), 0, 1, 1, 1.0f, 0.01f);
    Doc_Destroy(bad);  // refused, not freed twice
  }
  // A canvas handle is no playback handle.
  EXPECT_EQ(Doc_Play_GetEventCount(doc), -1);
  EXPECT_GE(Doc_Layer_GetCount(doc), 1);
}

namespace {
CANVAS_HANDLE g_createdWith = nullptr;
void* FakeCreate(void* document, void*) {
  g_createdWith = static_cast<CANVAS_HANDLE>(document);
  return &g_createdWith;
}
int FakeID(void*) { return 7; }
}  // namespace

TEST_F(FacadeTest, FacadeHandlesPluginCreateReceivesTheRegisteringHandle) {
  SK_PLUGIN_MODULE module;
  module.pfnCreate = FakeCreate;
  module.pfnGetPluginID = FakeID;
  EXPECT_EQ(Doc_Plugin_Register(doc, module, nullptr), 0);
  EXPECT_EQ(g_createdWith, doc);
  EXPECT_EQ(Doc_Plugin_Unregister(doc, 7), 0);
  EXPECT_EQ(Doc_Plugin_Run(doc, 99), 0);  // unknown ids do nothing
}

TEST_F(FacadeTest, FacadeStringsTextCopiesAreBoundedAndReportTheWholeLength) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(Doc_Text_GetText(doc, 4242, buffer, 1), 2);
  EXPECT_STREQ(buffer, "-");
  EXPECT_EQ(buffer[2], 'x');
  const int paint = Doc_Layer_GetActive(doc);
  EXPECT_EQ(Doc_Text_GetText(doc, paint, buffer, 3), 2);
  EXPECT_STREQ(buffer, "-2");
  EXPECT_EQ(Doc_Text_GetFormat(doc, paint), TEXT_DRAWING_FORMAT{});

  const int text = Doc_Layer_Add(doc, 1, DOC_LAYER_TEXT);
  ASSERT_GE(text, 0);
  ASSERT_EQ(Doc_Text_SetText(doc, text, "hello world"), 0);
  EXPECT_EQ(Doc_Text_GetText(doc, text, buffer, 3), 11);
  EXPECT_STREQ(buffer, "hel");
}

TEST(FacadeStrings, FilterTableIsRangeChecked) {
  EXPECT_EQ(Doc_Filter_GetCount2(), 19);
  EXPECT_EQ(Doc_Filter_GetCount(), Doc_Filter_GetCount2());
  const UNI_VARIABLE zero{};
  for (auto [index, param] : {std::pair{99, 99}, {0, -1}, {-1, 0}, {0, 99}}) {
    const UNI_VARIABLE got = Doc_Filter_GetParam2(index, param);
    EXPECT_EQ(std::memcmp(&got, &zero, sizeof got), 0) << index << "," << param;
  }
  EXPECT_EQ(Doc_Filter_GetParamCount2(99), -1);
  char name[DOC_STRING_MAX] = "x";
  EXPECT_EQ(Doc_Filter_GetName(99, name), -1);
  EXPECT_STREQ(name, "");

  // A known name gives its table index; the first parameter past opacity comes back by index 0.
  ASSERT_EQ(Doc_Filter_GetName(0, name), 0);
  int index = -7;
  EXPECT_GE(Doc_Filter_GetAlgorithmFromName(name, &index), 0);
  EXPECT_EQ(index, 0);
  index = -7;
  EXPECT_EQ(Doc_Filter_GetAlgorithmFromName("no such filter", &index), -1);
  EXPECT_EQ(index, -7);
  for (int i = 0; i < Doc_Filter_GetCount(); ++i) {
    const _structAlgorithmItem* item = GetImageFilterInfo()->GetItem(i);
    ASSERT_EQ(Doc_Filter_GetParamCount(i), int(item->vectorParam.size()) - 1);
    if (item->vectorParam.size() < 2) continue;
    const UNI_VARIABLE got = Doc_Filter_GetParam(i, 0);
    EXPECT_STREQ(got.szName, item->vectorParam[1].szName);
  }
}

TEST_F(FacadeTest, FacadeRecTable) {
  const int layer = Doc_Layer_GetActive(doc);
  const int spare = Doc_Layer_AddPaint(doc, 1);
  ASSERT_GE(spare, 0);
  TEXT_DRAWING_FORMAT format{};
  const std::array<std::uint8_t, 4> pixel{1, 2, 3, 4};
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
  };
  for (const Case& c : cases) {
    Doc_Layer_SetActive(doc, layer);
    Stroke(20, 20, 5);
    ASSERT_EQ(Doc_UndoStroke(doc), 0) << c.name;
    c.call();
    EXPECT_EQ(Doc_RedoStroke(doc), c.rec ? -1 : 0) << c.name;
  }
}

TEST_F(FacadeTest, FacadeAddImageLogsReadsBackAndPlacesTheLayer) {
  const std::vector<std::uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255,
                                          15, 25, 35, 255, 45, 55, 65, 255, 75, 85, 95, 255};
  const int first = doc->canvas->GetDatabase()->GetMaxEventIndex() + 1;
  const int count = Doc_Layer_GetCount(doc);
  ASSERT_EQ(Doc_Layer_AddImage(doc, DOC_LAYER_PAINT, count, rgba.data(), 3, 2, 10, 20), 0);
  Doc_Flush(doc);
  EXPECT_EQ(EventClassesFrom(first), (std::vector<int>{30, 37, 42, 10, 80, 11}));
  const int id = Doc_Layer_GetIDByOrder(doc, count);
  std::vector<std::uint8_t> back(rgba.size(), 0);
  EXPECT_EQ(Doc_Layer_CopyToContinuousMemory(doc, id, 0, 0, 3, 2, back.data()), 0);
  EXPECT_EQ(back, rgba);
  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(Doc_GetBoundRect(doc, id, &x, &y, &w, &h), 0);
  EXPECT_EQ((std::array{x, y, w, h}), (std::array{10, 20, 3, 2}));

  EXPECT_EQ(Doc_Layer_AddImage(doc, DOC_LAYER_SELECTION, 0, rgba.data(), 3, 2, 0, 0), -1);
  EXPECT_EQ(Doc_Layer_GetCount(doc), count + 1);
  // A missing layer leaves the buffer untouched and still answers 0.
  std::vector<std::uint8_t> untouched(rgba.size(), 7);
  EXPECT_EQ(Doc_Layer_CopyToContinuousMemory(doc, 4242, 0, 0, 3, 2, untouched.data()), 0);
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(rgba.size(), 7));
}

namespace {
std::string QueryOne(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}
}  // namespace

TEST_F(FacadeTest, FacadeFlushLeavesACopyableConsistentFile) {
  Stroke(20, 100, 500);
  ASSERT_EQ(Doc_Flush(doc), 0);
  const std::string copy = (dir / "copy.skdb").string();
  ASSERT_TRUE(std::filesystem::copy_file(path, copy));
  for (const char* suffix : {"-wal", "-journal"})
    if (std::filesystem::exists(path + suffix))
      std::filesystem::copy_file(path + suffix, copy + suffix);
  EXPECT_EQ(QueryOne(copy, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(QueryOne(copy, "SELECT EventClass FROM EventDataInfo ORDER BY EventIndex DESC LIMIT 1"),
            "11");
  const std::string cells =
      "SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = "
      "(SELECT MAX(StrokeID) FROM StrokesDataInfo)";
  EXPECT_EQ(QueryOne(copy, cells), QueryOne(path, cells));
  EXPECT_NE(QueryOne(copy, cells), "0");
}

TEST_F(FacadeTest, FacadeCreateRefusesUnopenableFilesAndOpensExistingOnes) {
  const std::string missing = (dir / "no-such-folder" / "doc.skdb").string();
  EXPECT_EQ(Open(missing), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
  EXPECT_EQ(Doc_Play_CreateWithRect((dir / "scratch.skdb").c_str(), missing.c_str(), Quiet, 0, 0,
                                    8, 8),
            nullptr);

  ASSERT_GE(Doc_Layer_AddPaint(doc, 1), 0);
  const int count = Doc_Layer_GetCount(doc);
  Doc_Destroy(doc);
  doc = Open(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Doc_Layer_GetCount(doc), count);
}
