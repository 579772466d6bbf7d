// The worker and its queue: newest wins, follow-ups, endings, cancels; and many quick user
// actions against a running worker, after which the newest request has won and the engine is
// consistent; a release in the middle of a job returns promptly.
#include <future>
#include <random>
#include <thread>

#include "FocusEngineFixture.h"
#include "TimeLimits.h"

namespace focustest {
namespace {

class FocusWorker : public FocusEngineTest {
 protected:
  void SetUp() override {
    FocusEngineTest::SetUp();
    photo = cutPhoto(640, 480);
    ASSERT_EQ(engine->importImage(photo), 0);
    ASSERT_TRUE(settle());
    host->statuses.clear();
  }
  // The main view's steps after an import: cut-out mode and the first cut.
  void startPhoto() {
    ASSERT_EQ(engine->importImage(photo), 0);
    engine->setBlurMode(1);
    engine->grabCutWithScribble();
  }
  // The main thread's duties for a while: hand-overs and timers.
  void idleFor(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    do {
      drain();
      host->runDueTimers();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < until);
  }
  void drain() {
    engine->drainHandOvers();
    shown.push_back(engine->shownCutOutNumber());
  }
  SharedFocusImage lastShown() const { return view.images.empty() ? nullptr : view.images.back(); }

  std::string photo;
  std::vector<std::uint64_t> shown;
};

TEST_F(FocusWorker, QueueRunsOnlyTheNewestRequest) {
  log.holdAt(12);
  engine->pushCutOutAction(12);
  ASSERT_TRUE(log.waitHeld(12));
  engine->grabCutWithScribble();
  engine->watershedSegmentation(true);
  engine->blurBackground(true);
  log.release();
  ASSERT_TRUE(settle());
  // Blur mode 0: code 9 queues nothing after itself.
  EXPECT_EQ(log.startedCodes(), (std::vector<int>{12, kCutOutBlurSmall}));
}

// The newest request wins even where the queue sees requests out of order.
class WorkerNewestWins : public FocusWorker {};

TEST_F(WorkerNewestWins, FollowUpDecidedBeforeANewRequestGivesWay) {
  // Code 10 decides to queue its full-size blur; the user's request comes between that decision
  // and the push.
  std::promise<void> deciding, requested;
  auto requestedFuture = requested.get_future();
  ScribbleEngine::JobHooks hooks = log.hooks();
  hooks.beforeFollowUp = [&](int code, std::uint64_t) {
    if (code != kCutOutBlur) return;
    deciding.set_value();
    requestedFuture.wait();
  };
  engine->setJobHooks(hooks);
  auto decidingFuture = deciding.get_future();
  engine->blurBackgroundSmallAndBig();
  const bool decided = decidingFuture.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  if (decided) engine->blurBackground(true);  // blur mode 0: nothing follows it
  const std::uint64_t users = engine->newestRequestNumber();
  requested.set_value();
  ASSERT_TRUE(decided);
  ASSERT_TRUE(settle());

  EXPECT_EQ(log.startedCodes(), (std::vector<int>{kCutOutBlurSmallAndBig, kCutOutBlurSmall}));
  const auto ended = log.ended();
  ASSERT_FALSE(ended.empty());
  EXPECT_EQ(ended.back().code, kCutOutBlurSmall);
  EXPECT_EQ(ended.back().number, users);
  // Both previews ran, the user's last; no stale full-size blur.
  EXPECT_EQ(view.previews, 2);
  EXPECT_EQ(view.fullBlurs, 0);
}

TEST_F(WorkerNewestWins, OfSeveralWaitingTheNewestRuns) {
  log.holdAt(12);
  engine->pushCutOutAction(12);
  ASSERT_TRUE(log.waitHeld(12));
  engine->blurBackground(true);
  engine->pushCutOutAction(13);  // queued without a stop: both wait
  const std::uint64_t newest = engine->newestRequestNumber();
  log.release();
  ASSERT_TRUE(settle());
  const auto started = log.started();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].code, 13);
  EXPECT_EQ(started[1].number, newest);
  EXPECT_EQ(view.previews, 0);
}

struct FollowUp {
  int mode;
  std::vector<int> chain;
};

void PrintTo(const FollowUp& f, std::ostream* os) { *os << "blur mode " << f.mode; }

class FocusWorkerFollowUp : public FocusWorker, public testing::WithParamInterface<FollowUp> {};

TEST_P(FocusWorkerFollowUp, QueueFollowsBlurSmallByMode) {
  engine->setBlurMode(GetParam().mode);
  log.clear();
  engine->blurBackground(true);
  ASSERT_TRUE(settle());
  EXPECT_EQ(log.startedCodes(), GetParam().chain);
}

INSTANTIATE_TEST_SUITE_P(Modes, FocusWorkerFollowUp,
                         testing::Values(FollowUp{0, {9}}, FollowUp{1, {9, 4, 6, 7}}, FollowUp{2, {9, 6, 7}}),
                         [](const auto& info) { return "mode" + std::to_string(info.param.mode); });

TEST_F(FocusWorker, QueueMattingSmallWithoutTrimapLayerQueuesMatting) {
  // No trimap layer: every pixel is unknown. The full-size matting that follows is held and
  // stopped rather than run over an all-unknown photo.
  log.holdAt(kCutOutMatting);
  engine->sharedMatting(true);
  ASSERT_TRUE(log.waitHeld(kCutOutMatting));
  engine->stopCutOutImageThread();
  log.release();
  ASSERT_TRUE(settle());
  EXPECT_EQ(log.startedCodes(), (std::vector<int>{kCutOutMattingSmall, kCutOutMatting}));
}

TEST_F(FocusWorker, QueueUnknownCodeAndFailingJobPostOnlyTheEnding) {
  engine->pushCutOutAction(12);
  ASSERT_TRUE(settle());
  EXPECT_EQ(host->statuses, (std::vector<std::string>{""}));
  EXPECT_TRUE(engine->isEndThreadStatus());

  host->statuses.clear();
  const std::size_t shown = view.images.size();
  log.onStart = [](int code) {
    if (code == kCutOutOneCutScribble) throw std::runtime_error("hook");
  };
  engine->grabCutWithScribble();
  ASSERT_TRUE(settle());
  EXPECT_EQ(host->statuses, (std::vector<std::string>{""}));
  EXPECT_EQ(view.images.size(), shown);
  EXPECT_TRUE(engine->isEndThreadStatus());
}

TEST_F(FocusWorker, QueueStatusTextsArriveInOrder) {
  engine->setBlurMode(2);
  host->statuses.clear();
  engine->watershedSegmentation(true);
  ASSERT_TRUE(settle());
  const std::string processing = "Image processing is in progress...", fine = "Fine processing is in progress...";
  // 8, 9, 6, 7: each its text, then its ending.
  EXPECT_EQ(host->statuses, (std::vector<std::string>{processing, "", processing, "", fine, "", fine, ""}));
}

TEST_F(FocusWorker, QueueCancelWhileIdleReturnsWithFlagsDown) {
  engine->stopCutOutImageThread();
  ASSERT_TRUE(engine->stopFlagsRaised());
  ASSERT_TRUE(view.stop);
  // At once: the call waits for nothing (a busy machine's preemptions are no waits of its own).
  const long waits = test::voluntaryWaits();
  EXPECT_EQ(engine->cancelCutOutImageThread(), 0);
  EXPECT_EQ(test::voluntaryWaits(), waits);
  EXPECT_FALSE(engine->stopFlagsRaised());
  EXPECT_FALSE(view.stop);
  EXPECT_TRUE(log.startedCodes().empty());
}

TEST_F(FocusWorker, QueueCancelJustAfterATakeWaitsForThatJob) {
  log.holdAt(12);
  engine->pushCutOutAction(12);
  ASSERT_TRUE(log.waitHeld(12));
  // The job goes on only once the cancel has raised its stop, whenever a busy machine lets the
  // cancel get there; a cancel that returns without raising it releases the job itself.
  std::atomic<bool> cancelled{false};
  std::thread releaser([&] {
    while (!view.stop && !cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    log.release();
  });
  engine->cancelCutOutImageThread();
  const auto returned = Clock::now();
  cancelled = true;
  releaser.join();
  const auto ended = log.ended();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_LE(ended[0].at, returned);
  EXPECT_TRUE(settle());
}

TEST_F(FocusWorker, StormSettlesOnTheNewestRequest) {
  startPhoto();
  engine->changeBrush("pen_1.bru");
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> gap(0, 40);
  // Which cycles also undo, apply a preset, import again or cancel.
  std::vector<char> extra(300, ' ');
  auto scatter = [&](char what, int count) {
    for (int placed = 0; placed < count;) {
      const int at = std::uniform_int_distribution<int>(0, 296)(rng);
      if (extra[std::size_t(at)] == ' ') {
        extra[std::size_t(at)] = what;
        ++placed;
      }
    }
  };
  scatter('u', 20);
  scatter('p', 10);
  scatter('i', 3);
  scatter('c', 5);

  const std::vector<cv::Point> foreground{{260, 240}, {280, 242}, {300, 244}, {320, 246}, {340, 248}, {360, 250}};
  const std::vector<cv::Point> background{{150, 110}, {160, 112}, {170, 114}, {180, 116}, {190, 118}, {200, 120}};
  int undos = 0;
  for (int cycle = 0; cycle < 300; ++cycle) {
    engine->stopCutOutImageThread();
    engine->changeColor(cycle % 2 == 0 ? 0x0000FF : 0x6F3500);
    strokeThroughEngine(cycle % 2 == 0 ? foreground : background);  // its release queues the cut
    engine->grabCutWithScribble();
    switch (extra[std::size_t(cycle)]) {
      case 'u':
        // Every other undo follows a switch of modes: it would leave the level layer active in
        // cut-out mode and is taken back.
        if (++undos % 2 == 0) {
          engine->setBlurMode(2);
          engine->setBlurMode(1);
        }
        engine->undo();
        break;
      case 'p': engine->setBlurType(1 + cycle % 4); break;
      case 'i': startPhoto(); break;
      case 'c': engine->cancelCutOutImageThread(); break;
      default: break;
    }
    idleFor(std::chrono::milliseconds(gap(rng)));
  }
  ASSERT_TRUE(settle());
  drain();

  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  const std::uint64_t newest = engine->newestRequestNumber();
  EXPECT_EQ(engine->shownCutOutNumber(), newest);
  EXPECT_EQ(engine->keptTrimapMaskNumber(), newest);
  const SharedFocusImage settled = lastShown();
  ASSERT_NE(settled, nullptr);

  // The same scribbles cut again give the same cut-out.
  log.clear();
  engine->grabCutWithScribble();
  ASSERT_TRUE(settle());
  EXPECT_EQ(log.startedCodes(), (std::vector<int>{5, 8, 9, 4, 6, 7}));
  ASSERT_NE(lastShown(), settled);
  EXPECT_EQ(lastShown()->pixels, settled->pixels);
}

TEST_F(FocusWorker, StormReleaseDuringFullMattingReturnsPromptly) {
  std::promise<void> fullMatting;
  std::atomic<bool> signalled{false}, releasing{false};
  // The full-size matting waits at its start until the release has begun, so that a loaded
  // machine cannot finish it, and start its follow-up, before the engine goes.
  log.onStart = [&](int code) {
    if (code != kCutOutMattingWithMask || signalled.exchange(true)) return;
    fullMatting.set_value();
    while (!releasing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  auto started = fullMatting.get_future();
  startPhoto();
  // Drain until the chain reaches the full-size matting.
  while (started.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) drain();
  // A hand-over waits in its slot while the engine goes.
  engine->parkCutOut(std::make_shared<FocusImage>(), engine->newestRequestNumber());
  // Promptly: the matting stops rather than runs to its end. Measured in CPU time, which a busy
  // machine does not stretch.
  const auto release = test::processCpuTime();
  releasing = true;
  engine.reset();
  EXPECT_LT(test::processCpuTime() - release, std::chrono::seconds(2));
  ASSERT_FALSE(log.ended().empty());
  EXPECT_EQ(log.ended().back().code, kCutOutMattingWithMask);
}

}  // namespace
}  // namespace focustest
