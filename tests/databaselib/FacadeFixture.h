#pragma once
// A document opened through the facade on a fresh file in a private folder, on an EGL
// surfaceless window, with a round brush; and a playback handle over a document of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CanvasFixture.h"
#include "DocHandleRegistry.h"
#include "docapi.h"

namespace facadefix {

inline int Quiet(int, int) { return 0; }

class FacadeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok()) << window.error();
    doc = Open(path);
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    if (play) Doc_Play_Destroy(play);  // before the document created before it
    if (doc) Doc_Destroy(doc);
  }
  CANVAS_HANDLE Open(const std::string& file) {
    return Doc_CreateWithSize(file.c_str(), Quiet, -128, -128, 256, 256, 256, 256);
  }
  void Stroke(CANVAS_HANDLE on, int x, int y, int n) {
    Doc_BeginOneStroke(on);
    for (int i = 0; i < n; ++i) Doc_StrokeTo(on, brush.get(), 0x0000ff, x + i % 200, y, 1.0f, 0.01f);
    Doc_EndOneStroke(on);
  }
  void Stroke(int x, int y, int n) { Stroke(doc, x, y, n); }
  std::vector<int> EventClassesFrom(int first) {
    std::vector<int> classes;
    for (const myeventinfo& e : canvasfix::EventsFrom(*doc->canvas, first))
      classes.push_back(e.EventClass);
    return classes;
  }
  // A source document of two strokes, closed, and a playback handle over it. The source's newest
  // event index and stroke id come back through the pointers.
  PLAYBACK_HANDLE OpenPlayback(int* newestEvent, int* newestStroke) {
    const std::string source = (dir / "source.skdb").string();
    CANVAS_HANDLE src = Open(source);
    if (!src) return nullptr;
    Stroke(src, -40, -20, 20);
    Stroke(src, 10, 30, 15);
    Doc_Flush(src);
    *newestEvent = src->canvas->GetDatabase()->GetMaxEventIndex();
    *newestStroke = src->canvas->GetDatabase()->GetMaxStrokeID();
    Doc_Destroy(src);
    return Doc_Play_CreateWithRect((dir / "scratch.skdb").c_str(), source.c_str(), Quiet, -128,
                                   -128, 256, 256);
  }

  test::TempDir dir;
  test::EglWindow window{64, 64};
  std::string path = (dir / "doc.skdb").string();
  canvasfix::Brush brush{dir, 4.0};
  CANVAS_HANDLE doc = nullptr;
  PLAYBACK_HANDLE play = nullptr;
};

}  // namespace facadefix
