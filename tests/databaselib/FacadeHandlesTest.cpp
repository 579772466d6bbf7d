// Handles the facade refuses, the playback handle's reach, and bounded string copies.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DocumentTestFiles.h"
#include "FacadeFixture.h"

using facadefix::FacadeTest;

namespace {

// One function called with a handle; true when it gave its failure result and left its
// outputs alone.
struct Refusal {
  // Also the name that the refusal line must give.
  const char* name;
  bool alsoPlayback;  // one of the canvas functions a playback handle may use
  // Takes the handle and returns true when the function refused it and left its outputs alone.
  std::function<bool(DocHandle*)> fails;
};

// Outputs start as 7 each; any other value means the function wrote through them.
bool Untouched(const std::array<int, 4>& out) { return out == std::array{7, 7, 7, 7}; }

template <class T>
bool IsZero(const T& record) {
  // A static, value-initialized T whose bytes are zero is the record that a refusing function
  // returns.
  static const T zero{};
  return std::memcmp(&record, &zero, sizeof record) == 0;
}

// Set only by FakeCreate, to the document handle it was given.
CANVAS_HANDLE g_createdWith = nullptr;
void* FakeCreate(void* document, void*) {
  g_createdWith = static_cast<CANVAS_HANDLE>(document);
  // Returns a non-null address to serve as the plugin object.
  return &g_createdWith;
}
// Id 7 matches the id given to Doc_Plugin_Stop and Doc_Plugin_Unregister.
int FakeID(void*) { return 7; }

const std::vector<Refusal>& CanvasFunctions() {
  // Built once. Entries ending in ", true" call functions with no failure result, so only the
  // refusal line checks them.
  static const std::vector<Refusal> table = {
      {"Doc_Layer_GetCount", false, [](DocHandle* h) { return Doc_Layer_GetCount(h) == -1; }},
      {"Doc_Layer_GetActive", false, [](DocHandle* h) { return Doc_Layer_GetActive(h) == -1; }},
      {"Doc_Layer_AddPaint", false, [](DocHandle* h) { return Doc_Layer_AddPaint(h, 0) == -1; }},
      {"Doc_UndoStroke", false, [](DocHandle* h) { return Doc_UndoStroke(h) == -1; }},
      {"Doc_Flush", false, [](DocHandle* h) { return Doc_Flush(h) == -1; }},
      {"Doc_Brush_GetParam", false,
       [](DocHandle* h) { return Doc_Brush_GetParam(h, nullptr, 0) == 0.0f; }},
      {"Doc_Layer_GetCellBuffer", false,
       [](DocHandle* h) { return Doc_Layer_GetCellBuffer(h, 0, 0, 0, 1) == nullptr; }},
      {"Doc_Text_GetFormat", false, [](DocHandle* h) { return IsZero(Doc_Text_GetFormat(h, 0)); }},
      {"Doc_StrokeTo", false,
       [](DocHandle* h) { return Doc_StrokeTo(h, nullptr, 0, 1, 1, 1.0f, 0.01f), true; }},
      {"Doc_Display", false, [](DocHandle* h) { return Doc_Display(h, 0, 0, 8, 8), true; }},
      {"Doc_GetViewRect", false,
       [](DocHandle* h) {
         std::array<int, 4> o{7, 7, 7, 7};
         // The result must be -1 and all four outputs must still hold 7.
         return Doc_GetViewRect(h, &o[0], &o[1], &o[2], &o[3]) == -1 && Untouched(o);
       }},
      {"Doc_GetBoundRect", false,
       [](DocHandle* h) {
         std::array<int, 4> o{7, 7, 7, 7};
         return Doc_GetBoundRect(h, -1, &o[0], &o[1], &o[2], &o[3]) == -1 && Untouched(o);
       }},
      {"Doc_CanvasToView", false,
       [](DocHandle* h) {
         float p[2] = {3, 4};
         Doc_CanvasToView(h, p);
         // A refused conversion leaves the point as it was.
         return p[0] == 3 && p[1] == 4;
       }},
      {"Doc_GetBackground", false,
       [](DocHandle* h) {
         char b[DOC_STRING_MAX] = "keep";
         // The buffer must still read "keep".
         return Doc_GetBackground(h, b) == -1 && std::string(b) == "keep";
       }},
      {"Doc_GetBackgroundRatio", false,
       [](DocHandle* h) { return Doc_GetBackgroundRatio(h) == 0.0f; }},
      {"Doc_SetBackground", false,
       [](DocHandle* h) { return Doc_SetBackground(h, "mat-background.png", 1, 1) == -1; }},
      {"Doc_GetExportTileCount", false,
       [](DocHandle* h) {
         int c = 7, r = 7;
         // Both counts must keep their 7s.
         return Doc_GetExportTileCount(h, &c, &r, 64, 64) == -1 && c == 7 && r == 7;
       }},
      {"Doc_ExportAllToImageBuf", false,
       [](DocHandle* h) {
         std::uint8_t b[4] = {};
         int w = 256, hgt = 256;
         return Doc_ExportAllToImageBuf(h, b, &w, &hgt) == -1;
       }},
      {"Doc_Layer_SetMoveOffset", false,
       [](DocHandle* h) { return Doc_Layer_SetMoveOffset(h, 1, 2, 3) == -1; }},
      {"Doc_Layer_SetPreviewTransform", false,
       [](DocHandle* h) { return Doc_Layer_SetPreviewTransform(h, 1, 1, 0, 0, 1, 0, 0) == -1; }},
      {"Doc_Layer_GetFilterName", false,
       [](DocHandle* h) {
         char b[DOC_STRING_MAX] = "keep";
         return Doc_Layer_GetFilterName(h, 1, 0, b) == -1 && std::string(b) == "keep";
       }},
      {"Doc_Layer_GetFilterParam", false,
       [](DocHandle* h) { return IsZero(Doc_Layer_GetFilterParam(h, 1, 0, 0)); }},
      {"Doc_SetTempSign", false,
       [](DocHandle* h) { return Doc_SetTempSign(h, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0), true; }},
      {"Doc_Plugin_Register", false,
       [](DocHandle* h) {
         g_createdWith = nullptr;
         SK_PLUGIN_MODULE module;
         module.pfnCreate = FakeCreate;
         module.pfnGetPluginID = FakeID;
         // The plugin's create function must never have been called.
         return Doc_Plugin_Register(h, module, nullptr) == -1 && g_createdWith == nullptr;
       }},
      {"Doc_RefreshDisplay", true, [](DocHandle* h) { return Doc_RefreshDisplay(h), true; }},
      {"Doc_IsRefreshing", true, [](DocHandle* h) { return Doc_IsRefreshing(h) == -1; }},
      {"Doc_DisplayRect", true,
       [](DocHandle* h) { return Doc_DisplayRect(h, 0, 0, 8, 8, 0, 0, 8, 8), true; }},
      {"Doc_SetViewRect", true, [](DocHandle* h) { return Doc_SetViewRect(h, 0, 0, 8, 8) == -1; }},
      {"Doc_RefreshLayers", true, [](DocHandle* h) { return Doc_RefreshLayers(h) == -1; }},
      {"Doc_Plugin_Stop", true, [](DocHandle* h) { return Doc_Plugin_Stop(h, 7) == -1; }},
      {"Doc_Plugin_Unregister", true, [](DocHandle* h) { return Doc_Plugin_Unregister(h, 7) == -1; }},
      {"Doc_Destroy", false, [](DocHandle* h) { return Doc_Destroy(h), true; }},
  };
  return table;
}

const std::vector<Refusal>& PlaybackFunctions() {
  // Built once; Doc_Play_Destroy comes last.
  static const std::vector<Refusal> table = {
      {"Doc_Play_Seek", false, [](DocHandle* h) { return Doc_Play_Seek(h, 3) == -1; }},
      {"Doc_Play_Step", false, [](DocHandle* h) { return Doc_Play_Step(h, 0) == -1; }},
      {"Doc_Play_GetMaxStroke", false, [](DocHandle* h) { return Doc_Play_GetMaxStroke(h) == -1; }},
      {"Doc_Play_GetEventCount", false,
       [](DocHandle* h) { return Doc_Play_GetEventCount(h) == -1; }},
      {"Doc_Play_Reset", false, [](DocHandle* h) { return Doc_Play_Reset(h) == -1; }},
      {"Doc_Play_GetState", false,
       [](DocHandle* h) {
         std::array<int, 4> o{7, 7, 7, 7};
         // nullptr signals refusal here, while a valid handle comes back as the result.
         return Doc_Play_GetState(h, nullptr, &o[0], &o[1], &o[2], &o[3], nullptr, nullptr) ==
                    nullptr &&
                Untouched(o);
       }},
      {"Doc_Play_Destroy", false, [](DocHandle* h) { return Doc_Play_Destroy(h), true; }},
  };
  return table;
}

// The facade's refusal lines in captured output; the library's loader threads may print too.
std::vector<std::string> RefusalLines(const std::string& out) {
  // Splits on newlines and keeps only lines containing ": bad handle". Text after the last newline
  // is dropped. For example, "Doc_Flush: bad handle\nloader\n" gives one line.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    if (line.find(": bad handle") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Each function refuses the handle with its failure result and one line naming it.
void ExpectRefused(const std::vector<Refusal>& table, DocHandle* handle, const char* what,
                   bool skipPlaybackFunctions = false) {
  for (const Refusal& r : table) {
    // Functions that a playback handle may use succeed on one, so they are skipped when the handle
    // is a playback handle.
    if (skipPlaybackFunctions && r.alsoPlayback) continue;
    // Capturing around each call alone ties every printed line to that one function.
    testing::internal::CaptureStdout();
    const bool failed = r.fails(handle);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(failed) << r.name << " with " << what;
    // Exactly one refusal line, and it names the function.
    EXPECT_EQ(RefusalLines(out), std::vector{std::string(r.name) + ": bad handle"})
        << r.name << " with " << what;
  }
}

}  // namespace

TEST_F(FacadeTest, FacadeHandlesRefuseNullDestroyedForeignAndWrongKindHandles) {
  CANVAS_HANDLE destroyed = Open((dir / "other.skdb").string());
  ASSERT_NE(destroyed, nullptr);
  Doc_Destroy(destroyed);
  // It has the kind and canvas of a real document, so only a lookup of the handle itself can
  // refuse it.
  DocHandle foreign{DocHandleKind::Canvas, doc->canvas};  // same contents, never registered
  for (auto [bad, what] : {std::pair{CANVAS_HANDLE(nullptr), "null"}, {destroyed, "destroyed"},
                           {&foreign, "foreign"}}) {
    ExpectRefused(CanvasFunctions(), bad, what);
    ExpectRefused(PlaybackFunctions(), bad, what);
  }
  // A document handle is no playback handle, and the refusals left the document working.
  ExpectRefused(PlaybackFunctions(), doc, "document");
  // The document handle still works after all those refusals.
  EXPECT_EQ(Doc_Layer_GetCount(doc), 1);

  int newestEvent = 0, newestStroke = 0;
  play = OpenPlayback(&newestEvent, &newestStroke);
  ASSERT_NE(play, nullptr);
  // Playback passes true, since the seven functions it may use would not refuse.
  ExpectRefused(CanvasFunctions(), play, "playback", true);
  EXPECT_EQ(Doc_Play_GetEventCount(play), newestEvent);
}

TEST_F(FacadeTest, FacadeHandlesPlaybackHandleReachesTheSevenCanvasFunctionsAndThePlayFamily) {
  int newestEvent = 0, newestStroke = 0;
  play = OpenPlayback(&newestEvent, &newestStroke);
  ASSERT_NE(play, nullptr);

  testing::internal::CaptureStdout();
  Doc_RefreshDisplay(play);
  Doc_DisplayRect(play, 0, 0, 256, 256, 0, 0, 64, 64);
  EXPECT_EQ(Doc_SetViewRect(play, -64, -32, 128, 96), 0);
  EXPECT_EQ(Doc_RefreshLayers(play), 0);
  // A playback handle reports 1 here.
  EXPECT_EQ(Doc_IsRefreshing(play), 1);
  EXPECT_EQ(Doc_Plugin_Stop(play, 7), 0);
  EXPECT_EQ(Doc_Plugin_Unregister(play, 7), 0);
  EXPECT_TRUE(RefusalLines(testing::internal::GetCapturedStdout()).empty());

  std::array<int, 4> view{};
  char entry[DOC_STRING_MAX];
  float settings[5];
  int ignored = 0;
  // Success returns the handle itself.
  EXPECT_EQ(Doc_Play_GetState(play, &ignored, &view[0], &view[1], &view[2], &view[3], entry,
                              settings),
            play);
  // The view that the state reports is the one set by Doc_SetViewRect.
  EXPECT_EQ(view, (std::array{-64, -32, 128, 96}));
  // Null outputs are not written through.
  EXPECT_EQ(Doc_Play_GetState(play, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            play);

  EXPECT_EQ(Doc_Play_GetEventCount(play), newestEvent);
  EXPECT_EQ(Doc_Play_GetMaxStroke(play), newestStroke);
  int position = 0, steps = 0;
  // Each step returns the next position, or -1 at the end. Positions must rise, and the loop stops
  // after 100 steps.
  for (int next; (next = Doc_Play_Step(play, 0)) != -1 && steps < 100; ++steps) {
    EXPECT_GT(next, position);
    position = next;
  }
  EXPECT_EQ(position, newestEvent);
  EXPECT_LE(Doc_Play_Reset(play), 1);
  // After a reset, the first step lands on 2.
  EXPECT_EQ(Doc_Play_Step(play, 0), 2);
  EXPECT_EQ(Doc_Play_Seek(play, newestEvent), newestEvent);

  // The kinds do not cross in destruction either.
  Doc_Destroy(play);
  // Doc_Destroy refused the playback handle, which still answers.
  EXPECT_EQ(Doc_Play_GetEventCount(play), newestEvent);
  Doc_Play_Destroy(doc);
  EXPECT_EQ(Doc_Layer_GetCount(doc), 1);
  // Doc_Layer_GetCount is not among the canvas functions that a playback handle may use.
  EXPECT_EQ(Doc_Layer_GetCount(play), -1);
}

TEST_F(FacadeTest, FacadeHandlesPluginCreateReceivesTheRegisteringHandle) {
  SK_PLUGIN_MODULE module;
  module.pfnCreate = FakeCreate;
  module.pfnGetPluginID = FakeID;
  EXPECT_EQ(Doc_Plugin_Register(doc, module, nullptr), 0);
  // The registering handle itself is what reaches the plugin's create function.
  EXPECT_EQ(g_createdWith, doc);
  EXPECT_EQ(Doc_Plugin_Unregister(doc, 7), 0);
  EXPECT_EQ(Doc_Plugin_Run(doc, 99), 0);  // unknown ids do nothing
}

TEST_F(FacadeTest, FacadeStringsTextCopiesAreBoundedAndReportTheWholeLength) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // Layer 4242 is unknown and still yields a text of length 2. With a limit of 1, "-" and its
  // terminator fill buffer[0] and buffer[1], and buffer[2] keeps its 'x'.
  EXPECT_EQ(Doc_Text_GetText(doc, 4242, buffer, 1), 2);
  EXPECT_STREQ(buffer, "-");
  EXPECT_EQ(buffer[2], 'x');
  const int paint = Doc_Layer_GetActive(doc);
  EXPECT_EQ(Doc_Text_GetText(doc, paint, buffer, 3), 2);
  EXPECT_STREQ(buffer, "-2");
  // The paint layer's format is all zero.
  EXPECT_EQ(Doc_Text_GetFormat(doc, paint), TEXT_DRAWING_FORMAT{});

  const int text = Doc_Layer_Add(doc, 1, DOC_LAYER_TEXT);
  ASSERT_GE(text, 0);
  ASSERT_EQ(Doc_Text_SetText(doc, text, "hello world"), 0);
  // The full length of 11 is returned even though only "hel" and its terminator fit in the 4
  // bytes.
  EXPECT_EQ(Doc_Text_GetText(doc, text, buffer, 3), 11);
  EXPECT_STREQ(buffer, "hel");
}

TEST_F(FacadeTest, FacadeStringsBackgroundNameFromTheFileIsCutToTheBuffer) {
  ASSERT_EQ(Doc_SetBackground(doc, "mat-background.png", 1, 1), 0);
  char name[DOC_STRING_MAX];
  ASSERT_EQ(Doc_GetBackground(doc, name), 0);
  EXPECT_STREQ(name, "mat-background.png");
  // Closed so that the file can be edited directly.
  Doc_Destroy(doc);
  doc = nullptr;

  // A document file may name any length of file.
  std::string longName(600, 'b');
  // The letters a to z repeat over the 600 characters.
  for (std::size_t i = 0; i < longName.size(); ++i) longName[i] = char('a' + i % 26);
  {
    docfix::RawDb db(path);
    // Class 12 rows are where Doc_GetBackground's name is read from, as the check below shows.
    db.exec("UPDATE EventDataInfo SET FileName = '" + longName + "' WHERE EventClass = 12");
  }
  doc = Open(path);
  ASSERT_NE(doc, nullptr);
  constexpr std::size_t kGuard = 16;
  // DOC_STRING_MAX bytes for the copy plus 16 guard bytes that must keep their '#'.
  std::vector<char> guarded(DOC_STRING_MAX + kGuard, '#');
  EXPECT_EQ(Doc_GetBackground(doc, guarded.data()), 0);
  // At most DOC_STRING_MAX - 1 characters are copied, then the terminator.
  EXPECT_EQ(std::string(guarded.data()), longName.substr(0, DOC_STRING_MAX - 1));
  EXPECT_EQ(std::string(guarded.begin() + DOC_STRING_MAX, guarded.end()),
            std::string(kGuard, '#'));
}

TEST(FacadeStrings, FilterTableIsRangeChecked) {
  EXPECT_EQ(Doc_Filter_GetCount2(), 19);
  // Both counts agree.
  EXPECT_EQ(Doc_Filter_GetCount(), Doc_Filter_GetCount2());
  const UNI_VARIABLE zero{};
  // An index or parameter out of range gives an all-zero record.
  for (auto [index, param] : {std::pair{99, 99}, {0, -1}, {-1, 0}, {0, 99}}) {
    const UNI_VARIABLE got = Doc_Filter_GetParam2(index, param);
    EXPECT_EQ(std::memcmp(&got, &zero, sizeof got), 0) << index << "," << param;
  }
  EXPECT_EQ(Doc_Filter_GetParamCount2(99), -1);
  char name[DOC_STRING_MAX] = "x";
  EXPECT_EQ(Doc_Filter_GetName(99, name), -1);
  // A failed lookup leaves an empty name.
  EXPECT_STREQ(name, "");

  // A known name gives its table index; the first parameter past opacity comes back by index 0.
  ASSERT_EQ(Doc_Filter_GetName(0, name), 0);
  int index = -7;
  // A known name gives a result of 0 or more and writes its table index.
  EXPECT_GE(Doc_Filter_GetAlgorithmFromName(name, &index), 0);
  EXPECT_EQ(index, 0);
  index = -7;
  EXPECT_EQ(Doc_Filter_GetAlgorithmFromName("no such filter", &index), -1);
  // An unknown name leaves the index alone.
  EXPECT_EQ(index, -7);
  for (int i = 0; i < Doc_Filter_GetCount(); ++i) {
    const _structAlgorithmItem* item = GetImageFilterInfo()->GetItem(i);
    // The facade's count leaves out entry 0. For example, a table item with 3 parameters reports
    // 2, and facade index 0 returns table entry 1.
    ASSERT_EQ(Doc_Filter_GetParamCount(i), int(item->vectorParam.size()) - 1);
    if (item->vectorParam.size() < 2) continue;
    const UNI_VARIABLE got = Doc_Filter_GetParam(i, 0);
    EXPECT_STREQ(got.szName, item->vectorParam[1].szName);
  }
}

TEST_F(FacadeTest, FacadeStringsLayerFilterIndexesSkipOpacityAndAreRangeChecked) {
  const int layer = Doc_Layer_GetActive(doc);
  ASSERT_EQ(Doc_Layer_AddFilter(doc, layer, "HighlightShadow"), 0);  // shadows 0, highlights 1
  EXPECT_EQ(Doc_Layer_GetFilterCount(doc, layer), 1);
  char name[DOC_STRING_MAX] = "x";
  // The name of filter 0 is returned.
  EXPECT_EQ(Doc_Layer_GetFilterName(doc, layer, 0, name), 0);
  EXPECT_STREQ(name, "HighlightShadow");
  // Index 1 is past the one filter, so the result is 0 with an empty name.
  EXPECT_EQ(Doc_Layer_GetFilterName(doc, layer, 1, name), 0);
  EXPECT_STREQ(name, "");

  // Facade index 1 is highlights, which the canvas holds at index 2.
  EXPECT_EQ(Doc_Layer_GetFilterParam(doc, layer, 0, 1).fValue, 1.0f);
  UNI_VALUE half{};
  half.fValue = 0.5f;
  // Setting facade index 0 (shadows) changes canvas index 1, as the check below shows.
  EXPECT_EQ(Doc_Layer_SetFilterParam(doc, layer, 0, 0, half, 1), 0);
  EXPECT_EQ(Doc_Layer_GetFilterParam(doc, layer, 0, 0).fValue, 0.5f);
  // The opacity is kept at canvas index 0 so that the range checks below can prove they left it
  // alone.
  const float opacity = doc->canvas->Layer_GetFilterParam(layer, 0, 0).fValue;
  EXPECT_EQ(doc->canvas->Layer_GetFilterParam(layer, 0, 1).fValue, 0.5f);

  // Below the count only: -1 would reach the opacity.
  for (int param : {-1, 2}) {
    // Only indexes 0 and 1 are valid, so -1 and 2 are both refused.
    EXPECT_EQ(Doc_Layer_SetFilterParam(doc, layer, 0, param, half, 1), -1) << param;
    EXPECT_TRUE(IsZero(Doc_Layer_GetFilterParam(doc, layer, 0, param))) << param;
  }
  EXPECT_EQ(doc->canvas->Layer_GetFilterParam(layer, 0, 0).fValue, opacity);
  // An unknown layer is refused.
  EXPECT_EQ(Doc_Layer_SetFilterParam(doc, 4242, 0, 0, half, 1), -1);
  EXPECT_EQ(Doc_Layer_GetFilterCount(doc, 4242), -1);

  EXPECT_EQ(Doc_Layer_RemoveFilter(doc, layer, 0), 0);
  EXPECT_EQ(Doc_Layer_GetFilterCount(doc, layer), 0);
}
