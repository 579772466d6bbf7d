/*
 * Checks the node scheduler frame by frame: each Ticker writes the current frame into its calls,
 * so a test compares exact frame lists. Tests schedule through the node, advance the headless
 * scene with stepTo or step, then compare, covering intervals, repeats, delays, long frames,
 * rescheduling, timers added during an update, removal from the parent and a target whose
 * destruction unschedules another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HeadlessScene.h"
#include "Node.h"

namespace {

// Records the frame of each call.
struct Ticker : scene::Node {
  // Keeps a pointer to the frame counter, so each call records the frame at the moment it runs.
  static Ticker* create(const int* frame) {
    auto* t = new Ticker;
    t->frame = frame;
    return scene::autoreleased(t);
  }
  void tick(float) { calls.push_back(*frame); }
  void other(float) { calls.push_back(-*frame); }
  // Schedules another timer from inside a call and unschedules itself.
  void chain(float) {
    calls.push_back(*frame);
    unschedule(&Ticker::chain);
    // Interval 0 makes other run every frame; the test below shows it starts with the next update,
    // not the current one.
    schedule(&Ticker::other, 0);
  }
  const int* frame = nullptr;
  std::vector<int> calls;
};

struct Case {
  const char* name;
  float interval;
  unsigned repeat;
  float delay;
  std::vector<int> frames;
};

class SceneScheduler : public scenetest::HeadlessScene {
 protected:
  Ticker* addTicker() {
    Ticker* t = Ticker::create(&frames);
    scene->addChild(t);
    return t;
  }
};

class SceneSchedulerTimes : public SceneScheduler, public ::testing::WithParamInterface<Case> {};

}  // namespace

// The expected lists read as steps of 1/30 s: 0.2 s lands on frame 6, 0.25 s (7.5 frames) on 8,
// and a repeat of 2 gives three calls, the first plus two repeats.
TEST_P(SceneSchedulerTimes, FiresOnTheExpectedFrames) {
  const Case c = GetParam();
  Ticker* t = addTicker();
  t->schedule(&Ticker::tick, c.interval, c.repeat, c.delay);
  stepTo(30);
  EXPECT_EQ(t->calls, c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Timers, SceneSchedulerTimes,
    ::testing::Values(Case{"Interval02", 0.2f, scene::kRepeatForever, 0, {6, 12, 18, 24, 30}},
                      Case{"Interval01", 0.1f, scene::kRepeatForever, 0, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}},
                      Case{"OnceAfter05", 0, 0, 0.5f, {15}},
                      Case{"Interval025Repeat2", 0.25f, 2, 0, {8, 16, 24}},
                      Case{"EveryFrameTwice", 0, 1, 0, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// One step of 1 s spans ten intervals of 0.1 s yet yields a single call.
TEST_F(SceneScheduler, LongFrameFiresOnceWithoutCatchingUp) {
  Ticker* t = addTicker();
  t->schedule(&Ticker::tick, 0.1f);
  step(1.0);
  EXPECT_EQ(t->calls, std::vector<int>{1});
}

// The second scheduleOnce at frame 3 replaces the pending one, so the only call is 15 frames
// later, at 18.
TEST_F(SceneScheduler, SchedulingAgainRestartsThePendingTimer) {
  Ticker* t = addTicker();
  t->scheduleOnce(&Ticker::tick, 0.5f);
  stepTo(3);
  t->scheduleOnce(&Ticker::tick, 0.5f);
  stepTo(30);
  EXPECT_EQ(t->calls, std::vector<int>{18});
}

TEST_F(SceneScheduler, UnscheduleAndScheduleTwiceCallsOnceAfterTheLast) {
  Ticker* t = addTicker();
  t->unschedule(&Ticker::tick);
  t->schedule(&Ticker::tick, 0, 0, 0.5f);
  stepTo(3);
  t->unschedule(&Ticker::tick);
  t->schedule(&Ticker::tick, 0, 0, 0.5f);
  // Stepping to 40 would show a leftover first timer at 15 or a repeat after 18.
  stepTo(40);
  EXPECT_EQ(t->calls, std::vector<int>{18});
}

TEST_F(SceneScheduler, TimerAddedDuringAnUpdateStartsWithTheNext) {
  Ticker* t = addTicker();
  t->schedule(&Ticker::chain, 0.1f);
  // chain fires at 3 and adds other, which runs at 4 and 5 but not at 3.
  stepTo(5);
  EXPECT_EQ(t->calls, (std::vector<int>{3, -4, -5}));
}

TEST_F(SceneScheduler, RemovedNodePausesWithoutCleanupAndStopsWithIt) {
  Ticker* kept = addTicker();
  Ticker* cleaned = addTicker();
  kept->schedule(&Ticker::tick, 0.1f);
  cleaned->schedule(&Ticker::tick, 0.1f);
  stepTo(3);
  // The retains keep both nodes alive while they are off the tree.
  kept->retain();
  cleaned->retain();
  kept->removeFromParent(false);
  cleaned->removeFromParent(true);
  stepTo(12);
  scene->addChild(kept);
  scene->addChild(cleaned);
  stepTo(15);
  // Without cleanup the timer pauses and resumes on re-adding: nothing from 3 to 12, then 15; with
  // cleanup it never comes back.
  EXPECT_EQ(kept->calls, (std::vector<int>{3, 15}));
  EXPECT_EQ(cleaned->calls, std::vector<int>{3});
  kept->release();
  cleaned->release();
}

namespace {

// Unschedules another node's timers from its destructor, as a panel's clean-up can.
struct Unscheduler : Ticker {
  ~Unscheduler() override { other->unscheduleAllSelectors(); }
  scene::Node* other = nullptr;
};

}  // namespace

TEST_F(SceneScheduler, TargetWhoseReleaseUnschedulesAnotherLeavesNoTimerBehind) {
  auto* dying = new Unscheduler;
  dying->frame = &frames;
  std::vector<Ticker*> others;
  for (int i = 0; i < 4; ++i) others.push_back(addTicker());
  dying->other = others[0];
  dying->schedule(&Ticker::tick, 0.1f);  // the scheduler now holds the only other reference
  dying->release();
  for (Ticker* t : others) t->schedule(&Ticker::tick, 0.1f);

  // unscheduleAll drops dying, whose destructor unschedules others[0] mid-sweep; every timer of
  // all four must still be gone.
  director.scheduler().unscheduleAll();
  stepTo(10);
  for (Ticker* t : others) EXPECT_TRUE(t->calls.empty());
}
