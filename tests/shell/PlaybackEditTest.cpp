// The main view's playback on a real document: the bar's appearance, the playback view from
// "notificationPlay", and the played state taken into the document view or left.

#include <filesystem>

#include "BusRecorder.h"
#include "NotificationCenter.h"
#include "PlayBar.h"
#include "PlayView.h"
#include "TempDir.h"
#include "ToolPanel.h"
#include "ToolShellFixture.h"

namespace {

namespace fs = std::filesystem;

scene::NotificationCenter& bus() { return scene::NotificationCenter::shared(); }

// Builds what the fixture installs: a tool panel that reports to the main view, and the play bar
// under tag 205, the tag the bar test looks up with childByTag.
void buildPlayback(MainView& main) {
  tools::ToolPanel* toolPanel = tools::ToolPanel::create();
  toolPanel->setTag(MainView::kTagToolPanel);
  toolPanel->setDelegate(&main);
  toolPanel->setContentSize({60, 553});
  toolPanel->setPosition(scene::Point{10, 100});
  main.setToolPanel(toolPanel);
  toolPanel->setParentNode(&main);

  PlayBar* bar = PlayBar::create();
  bar->setTag(205);
  bar->setContentSize({1200, 50});
  bar->setPosition(scene::Point{0, 750});
  main.setPlayBar(bar);
}

std::vector<std::uint8_t> layerPixels(CANVAS_HANDLE canvas, int id, const tooltest::Bounds& b) {
  // The size is computed in size_t, four bytes a pixel, so w*h*4 can't overflow int; a 300 by 200
  // rectangle takes 240000 bytes.
  std::vector<std::uint8_t> rgba(std::size_t(b.w) * std::size_t(b.h) * 4);
  Doc_Layer_CopyToContinuousMemory(canvas, id, b.x, b.y, b.w, b.h, rgba.data());
  return rgba;
}

// Checks, when the document view announces its newly opened document, whether the playback
// canvas is already gone.
struct OpenWatcher : scene::Ref {
  PLAYBACK_HANDLE playback = nullptr;
  int opens = 0;
  bool playbackGoneAtOpen = false;
  void onReload(scene::Ref*) {
    // Only the first reload is checked; an event count of -1 is what the test takes for a playback
    // that is already gone.
    if (opens++ == 0) playbackGoneAtOpen = Doc_Play_GetEventCount(playback) == -1;
  }
};

class PlaybackEdit : public tooltest::ToolShellTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp so the launched shell uses this folder from the start.
    host.temporaryDirectory = temp.path().string();
    ToolShellTest::SetUp();
  }
  MainView::ToolBuilder builder() override { return buildPlayback; }
  // A paint layer with three strokes.
  int paintThreeStrokes() {
    // Returns the layer's id, used by the edit test to find the same layer again by its order.
    const int id = addPaintedLayer(-200, -150, 300, 200);
    stroke(-100, 100, 150, -50);
    stroke(0, -200, 20, 180);
    return id;
  }
  bool temporaryFolderEmpty() const { return fs::is_empty(temp.path()); }

  test::TempDir temp;
};

TEST_F(PlaybackEdit, PlayMakesOneViewOfTheFlushedDocumentAndExitWithoutOneDoesNothing) {
  tooltest::BusRecorder draws{"notificationStateDraw"};
  // An exit with no playback view must neither make one nor post a draw.
  bus().post("notificationPlayExit");
  EXPECT_EQ(main->playView(), nullptr);
  EXPECT_TRUE(draws.lines().empty());

  paintThreeStrokes();
  bus().post("notificationPlay");
  PlayView* playView = main->playView();
  ASSERT_NE(playView, nullptr);
  EXPECT_EQ(playView->parent(), main);
  EXPECT_EQ(playView->contentSize(), (scene::Size{1200, 800}));
  // A second play while one runs keeps the same view.
  bus().post("notificationPlay");
  EXPECT_EQ(main->playView(), playView);

  // The copy holds every event of the working document as it is now stored.
  ASSERT_EQ(Doc_Flush(view->canvas()), 0);
  // An independent playback of the flushed working document gives the event count the view's copy
  // must match.
  PLAYBACK_HANDLE direct =
      Doc_Play_CreateWithRect((temp / "scratch.skdb").c_str(), view->getWorkingDocumentPath().c_str(), nullptr, -1024,
                              -1024, 2048, 2048);
  ASSERT_NE(direct, nullptr);
  EXPECT_GT(playView->eventCount(), 0);
  EXPECT_EQ(playView->eventCount(), Doc_Play_GetEventCount(direct));
  Doc_Play_Destroy(direct);
  // Removed so the folder check at the end sees only what playback itself left behind.
  fs::remove(temp / "scratch.skdb");

  bus().post("notificationPlayExit");
  EXPECT_EQ(main->playView(), nullptr);
  EXPECT_EQ(draws.lines(), std::vector<std::string>{"notificationStateDraw"});
  tool.step();
  EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(PlaybackEdit, EditOpensThePlayedDocumentOnlyAfterItsCanvasIsGone) {
  const int layer = paintThreeStrokes();
  const int order = Doc_Layer_GetOrder(view->canvas(), layer);
  const tooltest::Bounds painted = bounds(layer);
  ASSERT_GT(painted.w, 0);
  const std::vector<std::uint8_t> source = layerPixels(view->canvas(), layer, painted);

  bus().post("notificationPlay");
  PlayView* playView = main->playView();
  ASSERT_NE(playView, nullptr);
  // Bounded at 5000 frames so a playback that never finishes fails the assert instead of hanging.
  for (int frame = 0; frame < 5000 && playView->progress() < 1; ++frame) tool.step();
  ASSERT_EQ(playView->progress(), 1);

  OpenWatcher watcher;
  watcher.playback = playView->handle();
  // Registered only around the edit post, so reloads from other steps aren't counted.
  bus().addObserver(&watcher, &OpenWatcher::onReload, "notificationTableViewReload");
  tooltest::BusRecorder draws{"notificationStateDraw"};
  tooltest::WindowRecorder window{"setWindowTitle"};
  bus().post("notificationPlayEdit");
  bus().removeObserver(&watcher, "notificationTableViewReload");

  EXPECT_GE(watcher.opens, 1);
  EXPECT_TRUE(watcher.playbackGoneAtOpen);
  EXPECT_EQ(main->playView(), nullptr);
  ASSERT_TRUE(view->hasCanvas());
  // The reopened layer is found by its order because its id may differ from the painted one.
  const int opened = Doc_Layer_GetIDByOrder(view->canvas(), order);
  EXPECT_EQ(bounds(opened), painted);
  EXPECT_EQ(layerPixels(view->canvas(), opened, painted), source);

  EXPECT_EQ(draws.lines(), std::vector<std::string>{"notificationStateDraw"});
  ASSERT_EQ(window.posts.size(), 1u);
  EXPECT_EQ(window.posts[0].second.toString().toStdString(), "Untitled");
  tool.step();
  EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(PlaybackEdit, PlaybackToolShowsTheBarAboveTheViewAndItsExitLeaves) {
  PlayBar* bar = main->playBar();
  // A pause left from an earlier playback.
  bar->playOrPause();
  bar->speedDown();
  main->toolPanel()->selectPlaybackTool();
  ASSERT_NE(main->playView(), nullptr);
  EXPECT_EQ(main->childByTag(205), bar);
  EXPECT_TRUE(bar->isPlaying());
  EXPECT_EQ(bar->speed(), 32);
  tool.step();

  // The bar's buttons registered after the view and are asked first.
  tooltest::BusRecorder pauses{"notificationPlayOrPause"};
  // The button's position is in the bar's space; tap takes world points.
  const scene::Point at = bar->convertToWorldSpace(bar->playPauseButton()->position());
  touches.tap(at.x, at.y);
  EXPECT_EQ(pauses.lines().size(), 1u);
  EXPECT_TRUE(main->playView()->isPaused());

  const scene::Point exit = bar->convertToWorldSpace(bar->exitButton()->position());
  touches.tap(exit.x, exit.y);
  EXPECT_EQ(main->playView(), nullptr);

  // Hiding the property bars takes the play bar off the main view.
  main->hidePropertyBars();
  EXPECT_EQ(main->childByTag(205), nullptr);
}

}  // namespace
