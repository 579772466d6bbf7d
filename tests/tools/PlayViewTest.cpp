// The playback view and panel over recorded document calls: pace, pause, replay, fitting, an
// empty log, touches and the working files.

#include <filesystem>
#include <fstream>
#include <map>

#include "BusRecorder.h"
#include "Integer.h"
#include "NotificationCenter.h"
#include "PlayBar.h"
#include "PlayPanel.h"
#include "PlayView.h"
#include "TempDir.h"
#include "ToolsFixture.h"

namespace {

namespace fs = std::filesystem;
using tooltest::BusRecorder;

// The playback canvas as the views see it: events 1 to eventCount, stepped one by one; the
// scratch file appears when the canvas is made.
struct FakePlayback {
  // Each doc call made, in order, as a short line of its name and integer arguments.
  std::vector<std::string> calls;
  // The number of events in the fake log; position is the last event stepped, and 0 before the
  // first.
  int eventCount = 10;
  int position = 0;
  // The paths given to the create call: source is the file played and scratch is the working file
  // it writes.
  std::string source, scratch;
};
// The call lambdas capture nothing, so they reach the running test's record through this pointer,
// which SetUp sets and TearDown clears.
FakePlayback* g_fake = nullptr;
char g_canvas;
// The address of g_canvas serves as a non-null playback handle; its value is never read.
PLAYBACK_HANDLE fakeHandle() { return reinterpret_cast<PLAYBACK_HANDLE>(&g_canvas); }

// Puts a space before each value, so {1, 2} gives " 1 2".
std::string join(std::initializer_list<long> values) {
  std::string s;
  for (long v : values) s += " " + std::to_string(v);
  return s;
}

tools::DocCalls recordingCalls() {
  tools::DocCalls c;
  c.playCreateWithRect = [](const char* scratch, const char* source, DOC_CALLBACK, int x, int y, int w,
                            int h) -> PLAYBACK_HANDLE {
    g_fake->calls.push_back("create" + join({x, y, w, h}));
    g_fake->source = source;
    g_fake->scratch = scratch;
    g_fake->position = 0;
    // Writes the scratch file so that tests can see it appear and be removed.
    std::ofstream(scratch) << "scratch";
    return fakeHandle();
  };
  c.playGetEventCount = [](PLAYBACK_HANDLE) { return g_fake->eventCount; };
  c.playStep = [](PLAYBACK_HANDLE, unsigned char mode) {
    g_fake->calls.push_back("step" + join({mode}));
    // Returns the next event, from 1 up to eventCount, then -1 once the log is used up.
    return g_fake->position < g_fake->eventCount ? ++g_fake->position : -1;
  };
  c.playDestroy = [](PLAYBACK_HANDLE) { g_fake->calls.push_back("destroy"); };
  c.pluginStop = [](CANVAS_HANDLE, SK_PLUGIN_ID id) {
    g_fake->calls.push_back("pluginStop" + join({id}));
    return 0;
  };
  c.pluginUnregister = [](CANVAS_HANDLE, SK_PLUGIN_ID id) {
    g_fake->calls.push_back("pluginUnregister" + join({id}));
    return 0;
  };
  c.setViewRect = [](CANVAS_HANDLE, int x, int y, int w, int h) {
    g_fake->calls.push_back("setViewRect" + join({x, y, w, h}));
    return 0;
  };
  c.refreshLayers = [](CANVAS_HANDLE) {
    g_fake->calls.push_back("refreshLayers");
    return 0;
  };
  c.refreshDisplay = [](CANVAS_HANDLE) { g_fake->calls.push_back("refreshDisplay"); };
  c.isRefreshing = [](CANVAS_HANDLE) { return 0; };
  c.displayRect = [](CANVAS_HANDLE, float a, float b, float c, float d, float e, float f, float g, float h) {
    g_fake->calls.push_back("displayRect" + join({long(a), long(b), long(c), long(d), long(e), long(f), long(g), long(h)}));
  };
  // Reports the fixed rectangle (1, 2, 3, 4) and an empty brush, and returns the handle it was
  // given.
  c.playGetState = [](PLAYBACK_HANDLE h, void*, int* x, int* y, int* w, int* hgt, char* brush, float*) {
    g_fake->calls.push_back("getState");
    *x = 1, *y = 2, *w = 3, *hgt = 4;
    brush[0] = 0;
    return h;
  };
  return c;
}

class PlayViewTest : public tooltest::ToolsFixture<1200, 800> {
 protected:
  void SetUp() override {
    g_fake = &fake;
    // The view puts its copy and scratch files in the host's temporary directory. The document is
    // written first so the copy can be compared with it.
    host.temporaryDirectory = temp.path().string();
    std::ofstream(document) << "painting";
  }
  void TearDown() override {
    // A view still present at the end is removed here, before the global pointer is cleared.
    if (view) remove(view);
    g_fake = nullptr;
  }
  PlayView* make(int x = 0, int y = 0, int w = 500, int h = 400) {
    PlayView* v = PlayView::create(document, x, y, w, h, recordingCalls());
    if (!v) return nullptr;
    // The extra retain keeps the pointer valid while the test holds it; remove releases it.
    v->retain();
    v->setContentSize(tool.windowSize());
    root->addChild(v, 1);
    return v;
  }
  // The view goes with the frame's autorelease pool.
  void remove(PlayView*& v) {
    root->removeChild(v, true);
    v->release();
    v = nullptr;
    // Running a frame lets the view be freed, so its destroy call and file removal can be seen
    // right afterwards.
    tool.step();
  }
  int steps() const { return int(std::count_if(fake.calls.begin(), fake.calls.end(), [](const std::string& c) {
    return c.rfind("step", 0) == 0;
  })); }
  // The frames, out of n, in which the view stepped.
  std::vector<int> steppingFrames(int n) {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) {
      const int before = steps();
      tool.step();
      // A frame counts if it added at least one step call; frames are numbered from 1.
      if (steps() > before) out.push_back(i);
    }
    return out;
  }
  static void post(const char* name, int value) {
    scene::NotificationCenter::shared().post(name, scene::Integer::create(value));
  }
  std::vector<std::string> temporaryFiles() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(temp.path())) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  FakePlayback fake;
  test::TempDir temp, sources;
  std::string document = (sources / "work.skdb").string();
  PlayView* view = nullptr;
};

TEST_F(PlayViewTest, StepsOncePerFrameAt32AndEverySixthFrameAt1) {
  fake.eventCount = 100;
  view = make();
  ASSERT_NE(view, nullptr);
  // At speed 32 the interval is 0.2 / 32 = 0.00625 s, shorter than a frame, so every frame steps.
  EXPECT_FLOAT_EQ(view->stepInterval(), 0.2f / 32);
  EXPECT_EQ(steppingFrames(4), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(fake.calls.back(), "step 1");

  post("notificationPlaySpeedValue", 1);
  EXPECT_FLOAT_EQ(view->stepInterval(), 0.2f);
  // At speed 1 the interval is 0.2 s, which is six frames of 1/30 s, so in 13 frames only frames 6
  // and 12 step.
  EXPECT_EQ(steppingFrames(13), (std::vector<int>{6, 12}));
  // One new interval after the change, not after the last step.
  tool.step();
  post("notificationPlaySpeedValue", 4);
  // At speed 4 the interval is 0.05 s, so steps fall on frames 2 and 4.
  EXPECT_EQ(steppingFrames(4), (std::vector<int>{2, 4}));
}

TEST_F(PlayViewTest, PauseHoldsTheEventAndResumeContinuesFromIt) {
  BusRecorder bus{"notificationPlayProgressValue"};
  view = make();
  // Four frames step events 1 to 4 and post 40 percent of the 10 events.
  tool.run(4.0 / 30);
  EXPECT_EQ(view->currentEvent(), 4);
  EXPECT_EQ(bus.lines().back(), "notificationPlayProgressValue 40");
  scene::NotificationCenter::shared().post("notificationPlayOrPause");
  // While paused, ten frames take no step. The second post resumes from event 4, so the next frame
  // gives event 5.
  EXPECT_TRUE(steppingFrames(10).empty());
  scene::NotificationCenter::shared().post("notificationPlayOrPause");
  tool.step();
  EXPECT_EQ(view->currentEvent(), 5);
  EXPECT_EQ(bus.lines().back(), "notificationPlayProgressValue 50");

  // At the end the ticks step no more, and the index stays.
  tool.run(1);
  EXPECT_EQ(view->currentEvent(), 10);
  EXPECT_FLOAT_EQ(view->progress(), 1);
  // After the last event the view stops calling playStep, so the step count equals the ten events
  // exactly.
  EXPECT_EQ(steps(), 10);
}

TEST_F(PlayViewTest, ReplayRemovesTheOldScratchAndStartsOverOnTheSameCopy) {
  BusRecorder bus{"notificationPlayProgressValue"};
  view = make();
  tool.run(3.0 / 30);
  const std::string firstScratch = view->scratchPath(), copy = view->copyPath();
  ASSERT_TRUE(fs::exists(firstScratch));
  fake.calls.clear();
  bus.clear();
  // Replay stops and unregisters plugin 2 and destroys the playback. It then creates the playback
  // again on the same copy with a new scratch file, deleting the old one.
  scene::NotificationCenter::shared().post("notificationPlayAgain");
  EXPECT_FALSE(fs::exists(firstScratch));
  EXPECT_NE(view->scratchPath(), firstScratch);
  EXPECT_EQ(fake.source, copy);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"pluginStop 2", "pluginUnregister 2", "destroy",
                                                  "create -1024 -1024 2048 2048"}));
  EXPECT_EQ(view->currentEvent(), 0);
  EXPECT_EQ(view->progress(), 0);
  // The speed goes back to 32, and the first frame after replay posts 10 percent.
  EXPECT_FLOAT_EQ(view->stepInterval(), 0.2f / 32);
  tool.step();
  EXPECT_EQ(view->currentEvent(), 1);
  EXPECT_EQ(bus.lines(), std::vector<std::string>{"notificationPlayProgressValue 10"});
}

struct FitCase {
  const char* name;
  int x, y, w, h;
  // The setViewRect and refreshLayers calls expected while the view is being made.
  std::vector<std::string> fitting;
};

TEST_F(PlayViewTest, FitsTheDocumentIntoTheWindow) {
  // A document larger than the 1200 × 800 window is fitted with setViewRect and refreshLayers; one
  // that already fits, or an empty one, gets neither.
  const FitCase cases[] = {
      {"tall", 0, 0, 1000, 3000, {"setViewRect -3340 -2340 7680 7680", "refreshLayers"}},
      {"wide", 0, 0, 3000, 500, {"setViewRect -1060 -2310 5120 5120", "refreshLayers"}},
      {"fits", 100, 100, 1000, 700, {}},
      {"empty", 0, 0, 0, 0, {}},
  };
  for (const FitCase& c : cases) {
    fake.calls.clear();
    view = make(c.x, c.y, c.w, c.h);
    ASSERT_NE(view, nullptr);
    std::vector<std::string> fitting;
    for (const std::string& call : fake.calls)
      if (call.rfind("setViewRect", 0) == 0 || call == "refreshLayers") fitting.push_back(call);
    EXPECT_EQ(fitting, c.fitting) << c.name;
    // Each case removes its view before the next is made, so TearDown finds none left.
    remove(view);
  }
}

TEST_F(PlayViewTest, EmptyLogIsAtItsEndFromTheStart) {
  fake.eventCount = 0;
  BusRecorder bus{"notificationPlayProgressValue"};
  view = make();
  // An empty log posts 100 percent once, on creation, and never steps.
  EXPECT_EQ(bus.lines(), std::vector<std::string>{"notificationPlayProgressValue 100"});
  tool.run(1);
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(bus.lines().size(), 1u);
  EXPECT_FLOAT_EQ(view->progress(), 1);
}

// A delegate under the view that records every touch offered to it.
struct TouchProbe : scene::Layer {
  int offered = 0;
  // Counts each touch it is offered and claims it.
  bool touchBegan(scene::Touch*) override { return ++offered, true; }
};

TEST_F(PlayViewTest, TakesEveryTouchOverItButTheReaddedBarStillWorks) {
  auto* probe = new TouchProbe;
  probe->init();
  probe->setTouchMode(scene::Layer::TouchMode::OneByOne);
  // The probe sits beneath the view at z 0 with touch priority -1, and the view must still take
  // every touch inside it.
  probe->setTouchPriority(-1);
  probe->setTouchEnabled(true);
  root->addChild(probe, 0);
  probe->release();
  view = make();
  PlayBar* bar = PlayBar::create();
  bar->setContentSize({1200, 50});
  bar->setPosition(scene::Point{0, 750});
  root->addChild(bar, 1);
  tool.step();

  // Taps at both corners and at the centre of the 1200 × 800 window.
  for (scene::Point p : {scene::Point{0, 0}, scene::Point{600, 400}, scene::Point{1200, 800}}) touches.tap(p.x, p.y);
  EXPECT_EQ(probe->offered, 0);

  BusRecorder bus{"notificationPlayExit"};
  const scene::Point exit = bar->convertToWorldSpace(bar->exitButton()->position());
  // The bar added after the view still receives its touch and posts exit.
  touches.tap(exit.x, exit.y);
  EXPECT_EQ(bus.lines(), std::vector<std::string>{"notificationPlayExit"});
}

TEST_F(PlayViewTest, DrawsTheWindowSizedMiddleOfItsCanvas) {
  view = make();
  view->setContentSize({1200, 750});
  fake.calls.clear();
  view->draw();
  // After one refreshDisplay, the source rectangle is the window-sized middle of the 2048-point
  // canvas made at -1024: 1024 ± 600 across and 1024 ± 400 up.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"refreshDisplay", "displayRect 424 624 1624 1424 0 50 1200 800"}));
}

TEST_F(PlayViewTest, WorkingFilesLiveInTheTemporaryFolderAndGoWithTheView) {
  // A name in use is never taken over.
  const std::string taken = (temp / "1700000000.500000.skdb").string();
  std::ofstream(taken) << "someone else's";
  view = make();
  // Both working files sit in the temporary folder and differ from each other and from the name
  // already taken. The copy holds the document's text and is the file playback reads.
  EXPECT_EQ(fs::path(view->copyPath()).parent_path(), temp.path());
  EXPECT_EQ(fs::path(view->scratchPath()).parent_path(), temp.path());
  EXPECT_NE(view->copyPath(), taken);
  EXPECT_NE(view->scratchPath(), view->copyPath());
  std::ifstream copied(view->copyPath());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "painting");
  EXPECT_EQ(fake.source, view->copyPath());

  std::string path;
  int rect[4] = {};
  char brush[DOC_STRING_MAX];
  float values[5];
  // Hands over the scratch path and the rectangle from getState, whose height is 4.
  ASSERT_TRUE(view->takePlaybackIntoDocument(&path, &rect[0], &rect[1], &rect[2], &rect[3], brush, values));
  EXPECT_EQ(path, view->scratchPath());
  EXPECT_EQ(rect[3], 4);

  remove(view);
  // Once the view is gone, only the file it did not make is left, and the document itself stays.
  EXPECT_EQ(temporaryFiles(), std::vector<std::string>{taken});
  EXPECT_TRUE(fs::exists(document));
}

TEST_F(PlayViewTest, NoTemporaryFolderMakesNoViewAndAFailedCopyPlaysNothing) {
  host.temporaryDirectory.clear();
  // Without a temporary folder, no view is made and no doc call runs.
  EXPECT_EQ(make(), nullptr);
  EXPECT_TRUE(fake.calls.empty());

  host.temporaryDirectory = temp.path().string();
  document = (sources / "missing.skdb").string();
  view = make();
  ASSERT_NE(view, nullptr);
  // When the document cannot be copied, the view is still made but has no playback handle. A fifth
  // of a second of frames then calls nothing.
  EXPECT_EQ(view->handle(), nullptr);
  tool.run(0.2);
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(PlayViewTest, PanelPlaysTheFileItselfAtItsOwnPace) {
  PlayPanel* panel = PlayPanel::create(document, recordingCalls());
  ASSERT_NE(panel, nullptr);
  panel->retain();
  panel->setContentSize({300, 300});
  panel->setParentNode(root);
  // The panel plays the document in place rather than a copy, with a single create call.
  EXPECT_EQ(fake.source, document);
  EXPECT_EQ(fake.calls, std::vector<std::string>{"create -1024 -1024 2048 2048"});
  EXPECT_EQ(panel->speed(), 1);
  // It starts at speed 1, stepping every sixth frame.
  EXPECT_EQ(steppingFrames(12), (std::vector<int>{6, 12}));
  post("notificationPlaySpeedValue", 8);
  // Replay undoes the new speed of 8.
  scene::NotificationCenter::shared().post("notificationPlayAgain");
  // Every start goes back to speed 1.
  EXPECT_EQ(panel->speed(), 1);
  EXPECT_EQ(panel->currentEvent(), 0);

  const std::string scratch = panel->scratchPath();
  fake.calls.clear();
  root->removeChild(panel, true);
  panel->release();
  tool.step();
  // Removing the panel destroys the playback and deletes its scratch file, but keeps the document.
  EXPECT_EQ(fake.calls, std::vector<std::string>{"destroy"});
  EXPECT_FALSE(fs::exists(scratch));
  EXPECT_TRUE(fs::exists(document));
}

}  // namespace
