// The worker and its queue: newest wins, follow-ups, endings, cancels.
#include <future>
#include <thread>

#include "FocusEngineFixture.h"

namespace focustest {
namespace {

class FocusWorker : public FocusEngineTest {
 protected:
  void SetUp() override {
    FocusEngineTest::SetUp();
    ASSERT_EQ(importCutPhoto(640, 480), 0);
    ASSERT_TRUE(settle());
    host->statuses.clear();
  }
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

struct FollowUp {
  int mode;
  std::vector<int> chain;
};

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
  const auto start = Clock::now();
  EXPECT_EQ(engine->cancelCutOutImageThread(), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_FALSE(engine->stopFlagsRaised());
  EXPECT_FALSE(view.stop);
  EXPECT_TRUE(log.startedCodes().empty());
}

TEST_F(FocusWorker, QueueCancelJustAfterATakeWaitsForThatJob) {
  log.holdAt(12);
  engine->pushCutOutAction(12);
  ASSERT_TRUE(log.waitHeld(12));
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    log.release();
  });
  engine->cancelCutOutImageThread();
  const auto returned = Clock::now();
  releaser.join();
  const auto ended = log.ended();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_LE(ended[0].at, returned);
  EXPECT_TRUE(settle());
}

}  // namespace
}  // namespace focustest
