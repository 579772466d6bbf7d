// The brush preview strip over a recording document table: the sample stroke, its timer, the
// blur band, the shown region and the preview document's name.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "RecordingDocCalls.h"
#include "ShowBrushView.h"
#include "ToolsFixture.h"

namespace {

using tools::ShowBrushView;

using tooltest::Call;
using tooltest::g_calls;
using tooltest::kActiveLayer;
using tooltest::named;
using tooltest::names;
using tooltest::recordingCalls;

// Each test drives the preview in an 800 x 600 window. It reads back, from g_calls, the document
// calls the preview made.
class BrushPreview : public tooltest::ToolsFixture<800, 600> {
 protected:
  // Pointing the temporary folder at the resources home lets the preview create its document. The
  // last test clears it to show that without a folder nothing is called.
  void SetUp() override {
    g_calls.clear();
    host.temporaryDirectory = resources.home().string();
  }
  // Adding the view to the root lays it out, which creates the document and the first brush. Tests
  // that only check later calls therefore clear g_calls after this.
  ShowBrushView* make() {
    ShowBrushView* view = ShowBrushView::create(recordingCalls());
    view->setContentSize({300, 120});
    root->addChild(view);
    return view;
  }
  // Frames of 0.05 s, as the preview's timer expects them.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tool.step(0.05);
  }
};

TEST_F(BrushPreview, StrokeIsASineAcrossTheStripEndedOnTheThirtySecondTick) {
  ShowBrushView* view = make();
  g_calls.clear();
  view->showBrush("x");
  ASSERT_EQ(named("brushCreateFromPackage").size(), 1u);
  EXPECT_EQ(named("brushCreateFromPackage")[0].text, "x.bru");
  // The first strokeTo comes from showBrush itself. Ticks 1 to 31 add points 1 to 31. The 32nd
  // tick, at 1.6 s, ends the stroke without adding a point.
  ticks(31);
  EXPECT_TRUE(named("endOneStroke").empty()) << "still drawing after 31 ticks";
  ticks(1);
  EXPECT_EQ(named("endOneStroke").size(), 1u) << "ended on tick 32, at 1.6 s";
  ticks(10);
  EXPECT_EQ(named("endOneStroke").size(), 1u) << "the timer went with the stroke";

  const std::vector<Call> points = named("strokeTo");
  ASSERT_EQ(points.size(), 32u);
  // The fifth argument is compared with float literals, so the recorded value is a float widened
  // to double.
  EXPECT_EQ(points[0].args, (std::vector<double>{0, -300, 0, 0.5, 5.1f})) << "placed afresh, no dab";
  EXPECT_EQ(points[1].args, (std::vector<double>{0, -300, 0, 0.5, 0.05f})) << "step 0 again on the first tick";
  double highest = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    // Point i sits at t = 20(i − 1), so x = t − 300. It runs from −300 at point 1 to 300 at point
    // 31, where t = 600 completes one sine period.
    const int t = 20 * int(i - 1);
    EXPECT_EQ(points[i].args[1], t - 300) << "tick " << i;
    EXPECT_NEAR(points[i].args[2], -60 * std::sin(2 * std::numbers::pi * t / 600), 1) << "tick " << i;
    highest = std::max(highest, std::abs(points[i].args[2]));
  }
  EXPECT_EQ(points.back().args[1], 300);
  // Amplitude 60; the steps of 20 pass the crest at 140 and 160, truncated to 59.
  EXPECT_EQ(highest, 59);
  EXPECT_LT(points[8].args[2], 0) << "rises first: canvas y grows downward";
}

TEST_F(BrushPreview, DrawShowsTheCentredRegionTwiceTheStripsSize) {
  ShowBrushView* view = make();
  g_calls.clear();
  view->draw();
  ASSERT_EQ(names(), (std::vector<std::string>{"refreshDisplay", "displayRect"}));
  // The first four values give 812 − 212 = 600 by 632 − 392 = 240, twice the 300 x 120 strip,
  // centred on (512, 512).
  EXPECT_EQ(g_calls[1].args, (std::vector<double>{212, 392, 812, 632, 0, 480, 300, 600}));
}

TEST_F(BrushPreview, BlurBrushGetsTheGreenAndBlueBandBeforeTheStroke) {
  ShowBrushView* view = make();
  g_calls.clear();
  view->showBrush("Blur_x");
  EXPECT_EQ(names(), (std::vector<std::string>{"brushDestroy", "brushCreateFromPackage", "layerClear",
                                               "setCellsColor", "setCellsColor", "beginOneStroke", "strokeTo"}));
  const std::vector<Call> cells = named("setCellsColor");
  // The two bands go on the active layer. They differ only in the second argument (−4, then 0) and
  // the colour.
  EXPECT_EQ(cells[0].args, (std::vector<double>{kActiveLayer, -4, -1, 0x00FF00FF, 4, 2}));
  EXPECT_EQ(cells[1].args, (std::vector<double>{kActiveLayer, 0, -1, 0x0000FFFF, 4, 2}));

  g_calls.clear();
  view->showBrush("plain");
  EXPECT_TRUE(named("setCellsColor").empty());
  EXPECT_EQ(named("layerClear").size(), 1u) << "the band goes with the clear";
}

TEST_F(BrushPreview, SecondBrushMidStrokeEndsTheFirstAndRestartsWithOneTimer) {
  ShowBrushView* view = make();
  view->showBrush("a");
  ticks(10);
  g_calls.clear();
  view->showBrush("b");
  // After ten ticks the first stroke is only part drawn, so switching brushes must end it before
  // anything else is called.
  ASSERT_GE(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[0].name, "endOneStroke") << "the running stroke ends before the clear";
  EXPECT_EQ(named("strokeTo").front().args[1], -300) << "restarts at the left end";
  ticks(40);
  // One timer gives the new stroke 1 + 31 points and ends it on its own tick 32. That end is the
  // second endOneStroke.
  EXPECT_EQ(named("strokeTo").size(), 32u) << "one timer: a second would double the points";
  EXPECT_EQ(named("endOneStroke").size(), 2u);
}

TEST_F(BrushPreview, BrushesThatCannotBeMadeDrawNothingAndEndOnTheFirstTick) {
  // Names with a path separator or a parent step are refused before any package load. An unknown
  // name is tried and fails. All three end their empty stroke on the first tick.
  for (const char* name : {"unknown", "../x", "a/b"}) {
    SCOPED_TRACE(name);
    ShowBrushView* view = make();
    g_calls.clear();
    view->showBrush(name);
    ticks(1);
    EXPECT_TRUE(named("strokeTo").empty());
    EXPECT_EQ(named("endOneStroke").size(), 1u);
    EXPECT_EQ(view->brush(), nullptr);
    if (std::string(name) != "unknown") EXPECT_TRUE(named("brushCreateFromPackage").empty()) << "refused";
    // Each iteration removes its view, so only one preview is attached at a time.
    view->removeFromParent(true);
  }
}

TEST_F(BrushPreview, DocumentIsMadeOnceInTheTemporaryFolderUnderAFreeName) {
  const std::filesystem::path taken = resources.home() / "1700000000.500000.skdb";
  // A file already has this name in the temporary folder, so the document has to be created under
  // a different name.
  std::ofstream(taken) << "x";
  ShowBrushView* view = make();
  view->setContentSize({300, 120});
  const std::vector<Call> made = named("createWithSize");
  ASSERT_EQ(made.size(), 1u) << "a second layout keeps the document";
  // The second setContentSize must not create another document. The only one starts at (−512,
  // −512) with 1024 for each of its sizes.
  EXPECT_EQ(made[0].args, (std::vector<double>{-512, -512, 1024, 1024, 1024, 1024}));
  EXPECT_EQ(std::filesystem::path(made[0].text).parent_path(), resources.home());
  EXPECT_NE(made[0].text, taken.string()) << "an existing name is not reused";
  EXPECT_EQ(made[0].text.substr(made[0].text.size() - 5), ".skdb");
  EXPECT_EQ(named("brushCreateFromPackage")[0].text, "brush_1.bru");

  view->removeFromParent(true);
  // The document is destroyed only on the step after removal, so destroy is the last recorded
  // call.
  tool.step();
  EXPECT_EQ(names().back(), "destroy");
}

TEST_F(BrushPreview, NoTemporaryFolderMeansNoDocumentAndNothingDrawn) {
  host.temporaryDirectory.clear();
  ShowBrushView* view = make();
  view->showBrush("x");
  view->draw();
  ticks(2);
  // With no temporary folder there is no document, so showBrush, draw and the ticks record
  // nothing.
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(view->document(), nullptr);
}

}  // namespace
