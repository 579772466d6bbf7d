// The playback bar: speed steps, the layout's gaps, progress, edit and the play/pause state.

#include <fontconfig/fontconfig.h>

#include "BusRecorder.h"
#include "InterfaceImages.h"
#include "Integer.h"
#include "NotificationCenter.h"
#include "PlayArtwork.h"
#include "PlayBar.h"
#include "ToolsFixture.h"

namespace {

using tooltest::BusRecorder;

// The fixture puts an 800-point bar along the top of an 800 × 600 window; makeBar adds further
// bars of other widths to the same root.
class PlayBarTest : public tooltest::ToolsFixture<800, 600> {
 protected:
  void SetUp() override { bar = makeBar(800); }
  PlayBar* makeBar(float width) {
    PlayBar* b = PlayBar::create();
    b->setTag(205);
    b->setContentSize({width, 50});
    b->setPosition(scene::Point{0, 550});
    // The bar goes above other children at z 1, and one frame runs before the bar is used.
    root->addChild(b, 1);
    tool.step();
    return b;
  }
  // Taps the button's centre in window points, through the touch dispatcher.
  void tap(scene::ControlButton* button) {
    // The button's position is in its parent's space, so it is converted to window points before
    // the tap.
    const scene::Point p = button->parent()->convertToWorldSpace(button->position());
    touches.tap(p.x, p.y);
  }
  scene::Texture2D* playPauseTexture() const {
    // The normal-state background texture shows which of the play and pause pictures is displayed.
    return bar->playPauseButton()->backgroundSpriteForState(scene::Control::kStateNormal)->texture();
  }
  // The gaps between the bar's groups, left to right: before speed down, speed up to the label,
  // label to track, track to edit, and after exit. The label is placed by the width of "X32" at
  // 14 points, though it shows at 15.
  std::vector<float> gaps(PlayBar* b) const {
    const float f = scene::Label::create("X32", "Arial", 14)->contentSize().width;
    const float labelX = b->speedLabel()->position().x;
    // Each gap is measured between bounding boxes, taking the label as f wide and centred on its
    // x.
    return {b->speedDownButton()->boundingBox().minX() - b->getSeparatorX(),
            labelX - f / 2 - b->speedUpButton()->boundingBox().maxX(),
            b->track()->boundingBox().minX() - (labelX + f / 2),
            b->editButton()->boundingBox().minX() - b->track()->boundingBox().maxX(),
            b->contentSize().width - b->exitButton()->boundingBox().maxX()};
  }
  PlayBar* bar = nullptr;
};

TEST_F(PlayBarTest, SpeedStepsByHalvesAndDoublesWithinOneTo32) {
  BusRecorder bus{"notificationPlaySpeedValue"};
  EXPECT_EQ(bar->speedLabel()->string(), "X32");
  std::vector<std::string> labels;
  // Starting at X32, each tap on speed down halves the speed and posts it; at X1 a further tap
  // keeps 1 and still posts it. Six taps on speed up then climb back to 32, with one post per tap.
  for (int i = 0; i < 6; ++i) {
    tap(bar->speedDownButton());
    labels.push_back(bar->speedLabel()->string());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"X16", "X8", "X4", "X2", "X1", "X1"}));
  EXPECT_EQ(bus.lines(), (std::vector<std::string>{"notificationPlaySpeedValue 16", "notificationPlaySpeedValue 8",
                                                   "notificationPlaySpeedValue 4", "notificationPlaySpeedValue 2",
                                                   "notificationPlaySpeedValue 1", "notificationPlaySpeedValue 1"}));
  bus.clear();
  for (int i = 0; i < 6; ++i) tap(bar->speedUpButton());
  EXPECT_EQ(bar->speedLabel()->string(), "X32");
  EXPECT_EQ(bus.lines().back(), "notificationPlaySpeedValue 32");
  EXPECT_EQ(bus.lines().size(), 6u);
}

TEST_F(PlayBarTest, NarrowBarNarrowsTheTrackToKeepGapsOf30) {
  // d is the full pixel width of the track picture, which the 800-point bar shows unscaled.
  const float d = float(tools::interfaceTexture("property_play_track.png")->pixelsWide());
  PlayBar* narrow = makeBar(500);
  // At 500 points the track is scaled down so that each of the five gaps is 30. The progress bar
  // follows the track's scale and position.
  EXPECT_LT(narrow->track()->scaleX(), 1.0f);
  EXPECT_FLOAT_EQ(narrow->progressBar()->scaleX(), narrow->track()->scaleX());
  EXPECT_EQ(narrow->progressBar()->position(), narrow->track()->position());
  for (float gap : gaps(narrow)) EXPECT_NEAR(gap, 30, 1e-3);

  // A wide bar keeps the track whole and shares the room out evenly.
  EXPECT_FLOAT_EQ(bar->track()->scaleX(), 1.0f);
  EXPECT_NEAR(bar->track()->boundingBox().size.width, d, 1e-3);
  const std::vector<float> wide = gaps(bar);
  // On the wide bar the spare room is shared evenly among all five gaps, each over 30.
  EXPECT_GT(wide[0], 30);
  for (float gap : wide) EXPECT_NEAR(gap, wide[0], 1e-3);
}

TEST_F(PlayBarTest, ProgressFillsTheBarAndReplayEmptiesItAtOnce) {
  BusRecorder bus{"notificationPlayAgain"};
  // A progress of 100 shows the whole progress bar and 40 sets 40 percent. Replay then drops it to
  // 0 without waiting for a frame and posts notificationPlayAgain once.
  scene::NotificationCenter::shared().post("notificationPlayProgressValue", scene::Integer::create(100));
  EXPECT_EQ(bar->progressBar()->percentage(), 100);
  EXPECT_EQ(bar->progressBar()->shownRect().size.width, bar->progressBar()->contentSize().width);
  scene::NotificationCenter::shared().post("notificationPlayProgressValue", scene::Integer::create(40));
  EXPECT_EQ(bar->progressBar()->percentage(), 40);
  tap(bar->replayButton());
  EXPECT_EQ(bar->progressBar()->percentage(), 0);
  EXPECT_EQ(bus.lines(), std::vector<std::string>{"notificationPlayAgain"});
}

// Watches the host's lines at the moment the edit command is posted.
struct EditWatcher : scene::Ref {
  tooltest::RecordingToolHost* host = nullptr;
  std::vector<std::string> seen;
  // Copies the host's lines when the edit notification arrives, so the test can tell the alert was
  // posted before it.
  void onEdit(scene::Ref*) { seen = host->lines; }
};

TEST_F(PlayBarTest, EditShowsTheAlertThenPostsAtOnceAndExitPosts) {
  EditWatcher watcher;
  watcher.host = &host;
  scene::NotificationCenter::shared().addObserver(&watcher, &EditWatcher::onEdit, "notificationPlayEdit");
  BusRecorder bus{"notificationPlayEdit", "notificationPlayExit"};
  tap(bar->editButton());
  tap(bar->exitButton());
  scene::NotificationCenter::shared().removeObserver(&watcher, "notificationPlayEdit");
  // By then the alert is the only host line, and edit and exit each post their notification once.
  EXPECT_EQ(watcher.seen, std::vector<std::string>{"postShowAlert  | Edit the playing Layer!"});
  EXPECT_EQ(bus.lines(), (std::vector<std::string>{"notificationPlayEdit", "notificationPlayExit"}));
}

TEST_F(PlayBarTest, PlayPauseSwapsTheImageAndResetStartsPlaying) {
  BusRecorder bus{"notificationPlayOrPause"};
  scene::Texture2D* play = tools::interfaceTexture("property_play_play.png");
  scene::Texture2D* pause = tools::interfaceTexture("property_play_pause.png");
  ASSERT_NE(play, pause);
  EXPECT_EQ(playPauseTexture(), play);
  // The first press swaps to the pause picture and isPlaying reports false. A second press swaps
  // back, and each press posts notificationPlayOrPause.
  tap(bar->playPauseButton());
  EXPECT_EQ(playPauseTexture(), pause);
  EXPECT_FALSE(bar->isPlaying());
  tap(bar->playPauseButton());
  EXPECT_EQ(playPauseTexture(), play);
  EXPECT_EQ(bus.lines().size(), 2u);

  // Paused, then a new playback: the bar shows playing, and the next press pauses.
  tap(bar->playPauseButton());
  tap(bar->speedDownButton());
  scene::NotificationCenter::shared().post("notificationPlayProgressValue", scene::Integer::create(70));
  // After a pause, a slower speed and 70 percent progress, resetSpeed shows the play picture, X32
  // and 0 percent. The next press then shows pause again.
  bar->resetSpeed();
  EXPECT_EQ(playPauseTexture(), play);
  EXPECT_EQ(bar->speedLabel()->string(), "X32");
  EXPECT_EQ(bar->progressBar()->percentage(), 0);
  tap(bar->playPauseButton());
  EXPECT_EQ(playPauseTexture(), pause);
  EXPECT_FALSE(bar->isPlaying());
}

// fontconfig with a configuration of no fonts while it lives: no family finds a font file.
class NoFonts {
 public:
  // Takes a reference to the current configuration so the destructor can put it back. It then
  // makes an empty configuration current and drops the local reference to it.
  NoFonts() : m_previous(FcConfigReference(nullptr)) {
    FcConfig* empty = FcConfigCreate();
    FcConfigSetCurrent(empty);
    FcConfigDestroy(empty);
  }
  ~NoFonts() {
    // Restores the saved configuration and releases the reference taken in the constructor.
    FcConfigSetCurrent(m_previous);
    FcConfigDestroy(m_previous);
  }
  NoFonts(const NoFonts&) = delete;
  NoFonts& operator=(const NoFonts&) = delete;

 private:
  FcConfig* m_previous;
};

TEST_F(PlayBarTest, NoFontBuildsTheBarWithoutItsSpeedLabel) {
  PlayBar* bare = nullptr;
  {
    NoFonts none;
    // With no fonts no label can be made, and the bar has to be built anyway.
    ASSERT_EQ(scene::Label::create("X32", "Arial", 15), nullptr);
    bare = makeBar(800);
    // The relayout at 500 also happens with no fonts available.
    bare->setContentSize({500, 50});
  }
  EXPECT_EQ(bare->speedLabel(), nullptr);
  ASSERT_NE(bare->track(), nullptr);
  // Without the label, the speed buttons still lie to the left of the track.
  EXPECT_LT(bare->speedUpButton()->boundingBox().maxX(), bare->track()->boundingBox().minX());
  BusRecorder bus{"notificationPlaySpeedValue"};
  // The speed logic works without the label: speed down gives 16, and resetSpeed returns to 32
  // without posting a speed notification.
  bare->speedDownButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_EQ(bare->speed(), 16);
  bare->resetSpeed();
  EXPECT_EQ(bare->speed(), 32);
  EXPECT_EQ(bus.lines(), std::vector<std::string>{"notificationPlaySpeedValue 16"});
}

// A missing picture would shrink to a 1 × 1 placeholder and upset the layout.
TEST_F(PlayBarTest, EveryPlaybackPictureResolvesAtItsListedSize) {
  // kImages lists each playback picture's name with the width and height it must load at.
  for (const auto& image : artwork::play::kImages) {
    scene::Texture2D* texture = tools::interfaceTexture(std::string(image.name));
    EXPECT_EQ(texture->pixelsWide(), image.width) << image.name;
    EXPECT_EQ(texture->pixelsHigh(), image.height) << image.name;
  }
}

}  // namespace
