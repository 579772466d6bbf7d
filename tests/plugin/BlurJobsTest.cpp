// The result view's blur jobs: preview and full size, what they hand over and when they hand
// nothing; first driven by a stand-in job, then on the real engine's worker against an import's
// cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "FocusEngineFixture.h"
#include "ResultBlur.h"
#include "TimeLimits.h"

namespace {

constexpr int kW = 1472, kH = 980;

SharedFocusImage noisePhoto(int width, int height, unsigned seed = 7) {
  auto photo = std::make_shared<FocusImage>();
  photo->width = width;
  photo->height = height;
  photo->pixels.resize(photo->rowBytes() * height);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < photo->pixels.size(); ++i) photo->pixels[i] = i % 4 == 3 ? 255 : random() % 256;
  return photo;
}

SharedFocusImage transparent(int width, int height) {
  auto image = std::make_shared<FocusImage>();
  image->width = width;
  image->height = height;
  image->pixels.assign(image->rowBytes() * height, 0);
  return image;
}

// The engine's share of a job as a test sets it: a cut-out, a level map of one level everywhere
// except the left half of the full map, and a record of what the job asked and handed over.
class StandInJob final : public BlurJob {
 public:
  SharedFocusImage cutOut() const override { return cut; }
  void getSmallBlurRadius(int width, int height, int metrics, std::uint8_t* map) override {
    smallMapArgs = {width, height, metrics};
    std::memset(map, level, std::size_t(width) * height);
  }
  void getBlurRadius(int metrics, std::uint8_t* map) override {
    fullMapMetrics = metrics;
    // Left half 0 (the photo stays as it is), right half level × metrics.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) map[std::size_t(y) * kW + x] = x < kW / 2 ? 0 : std::uint8_t(level * metrics);
  }
  bool isStopped() const override { return superseded; }
  void handOverBackground(SharedFocusImage background) override { handedOver.push_back(std::move(background)); }

  SharedFocusImage cut;
  std::uint8_t level = 3;
  std::vector<int> smallMapArgs;
  int fullMapMetrics = 0;
  std::atomic<bool> superseded{false};
  std::vector<SharedFocusImage> handedOver;
};

class BlurJobs : public testing::Test {
 protected:
  void SetUp() override {
    photo = noisePhoto(kW, kH);
    job.cut = transparent(kW, kH);
  }
  void run(bool preview, int metrics = 2) { blur.dealBlurBackgroundImage(preview, {photo, kW, kH, metrics}, job); }

  std::atomic<bool> stop{false};
  ResultBlur blur{stop};
  SharedFocusImage photo;
  StandInJob job;
};

struct PreviewCase {
  int metrics, workWidth, workHeight;
};

class BlurJobsPreview : public BlurJobs, public testing::WithParamInterface<PreviewCase> {};

TEST_P(BlurJobsPreview, WorksAtTheReducedSizeAndShowsThePhotoSize) {
  const PreviewCase c = GetParam();
  run(true, c.metrics);
  EXPECT_EQ(job.smallMapArgs, (std::vector<int>{c.workWidth, c.workHeight, c.metrics}));
  ASSERT_EQ(job.handedOver.size(), 1u);
  const FocusImage& shown = *job.handedOver[0];
  EXPECT_EQ(shown.width, kW);
  EXPECT_EQ(shown.height, kH);
  // Blurred noise: far from the photo on average, yet opaque as the photo is.
  double difference = 0;
  for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
    if (i % 4 == 3)
      ASSERT_EQ(shown.pixels[i], 255) << i;
    else
      difference += std::abs(int(shown.pixels[i]) - int(photo->pixels[i]));
  }
  EXPECT_GT(difference / (shown.pixels.size() * 3 / 4), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Metrics, BlurJobsPreview,
                         testing::Values(PreviewCase{2, 736, 490}, PreviewCase{3, 490, 326}),
                         [](const testing::TestParamInfo<PreviewCase>& info) {
                           return "Metrics" + std::to_string(info.param.metrics);
                         });

TEST_F(BlurJobs, FullJobShowsThePhotoSizeBlurredOnlyWhereTheMapSays) {
  run(false);
  EXPECT_EQ(job.fullMapMetrics, 2);
  ASSERT_EQ(job.handedOver.size(), 1u);
  const FocusImage& shown = *job.handedOver[0];
  ASSERT_EQ(shown.width, kW);
  ASSERT_EQ(shown.height, kH);
  // Radius 0 gives the photo byte for byte; the right half is blurred. A flipped or swapped input
  // would move the halves.
  int leftChanged = 0, rightChanged = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::size_t at = (std::size_t(y) * kW + x) * 4;
      const bool same = std::memcmp(&shown.pixels[at], &photo->pixels[at], 4) == 0;
      (x < kW / 2 ? leftChanged : rightChanged) += !same;
    }
  EXPECT_EQ(leftChanged, 0);
  EXPECT_GT(rightChanged, kW / 2 * kH * 9 / 10);
}

TEST_F(BlurJobs, SubjectKeepsThePhotoWhereTheCutOutIsOpaque) {
  job.cut = photo;  // the photo itself as cut-out, as between an import and the first cut
  run(false);
  ASSERT_EQ(job.handedOver.size(), 1u);
  EXPECT_EQ(job.handedOver[0]->pixels, photo->pixels);
}

TEST_F(BlurJobs, StopDuringTheRadiusRowCopyShowsNothing) {
  std::atomic<int> bands{0};
  blur.setPassHooks(
      [&](int row) {
        if (row == kH / 3) stop = true;
      },
      [&](int) { ++bands; });
  run(false);
  EXPECT_TRUE(job.handedOver.empty());  // and so no redisplay: the drain refreshes on a hand-over
  EXPECT_EQ(bands, 0);
  // The next job lowers the flag and works again.
  stop = false;
  blur.setPassHooks({}, {});
  run(true);
  EXPECT_EQ(job.handedOver.size(), 1u);
}

TEST_F(BlurJobs, PreviewSupersededWhileRenderingIsNotShown) {
  blur.setPassHooks({}, [&](int band) {
    if (band == 0) job.superseded = true;  // a newer request arrives; the view's flag stays down
  });
  run(true);
  EXPECT_TRUE(job.handedOver.empty());
}

TEST_F(BlurJobs, WithoutPhotoOrCutOutNothingRuns) {
  job.cut = nullptr;
  run(true);
  EXPECT_TRUE(job.smallMapArgs.empty());
  job.cut = photo;
  blur.dealBlurBackgroundImage(false, {nullptr, kW, kH, 2}, job);
  EXPECT_EQ(job.fullMapMetrics, 0);
  EXPECT_TRUE(job.handedOver.empty());
}

// On the engine's worker: an import's cancel waits for the worker while the job is rendering; the
// job must end without waiting for the main thread.
class BlurJobsOnWorker : public focustest::FocusEngineTest {};

TEST_F(BlurJobsOnWorker, CancelReturnsWhileABlurJobFinishes) {
  ASSERT_EQ(importCutPhoto(kW, kH), 0);
  ASSERT_TRUE(settle());
  ResultBlur blur(view.stop);  // the flag the engine's stops raise
  std::promise<void> rendering;
  std::atomic<bool> told{false};
  blur.setPassHooks({}, [&](int band) {
    if (band == 0 && !told.exchange(true)) {
      rendering.set_value();
      // The render goes on once the main thread is inside its cancel, which raises the stop
      // first, however late a busy machine lets it get there.
      const auto until = focustest::Clock::now() + test::kHangLimit;
      while (!view.stop && focustest::Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  view.blur = [&](bool preview, BlurJob& job) { blur.dealBlurBackgroundImage(preview, {view.photo, kW, kH, 2}, job); };
  engine->blurBackground(false);
  ASSERT_EQ(rendering.get_future().wait_for(test::kHangLimit), std::future_status::ready);

  // The job stops at its next band instead of rendering the rest: CPU time, which a busy machine
  // does not stretch. A job that waited for the main thread would never let the cancel return.
  const auto start = test::processCpuTime();
  engine->cancelCutOutImageThread();
  EXPECT_LT(test::processCpuTime() - start, std::chrono::seconds(2));
  // Superseded by the cancel: nothing to show, and nothing left once the statuses are drained.
  engine->drainHandOvers();
  EXPECT_TRUE(view.backgrounds.empty());
  EXPECT_TRUE(engine->isEndThreadStatus());
  view.blur = nullptr;
}

TEST_F(BlurJobsOnWorker, JobOutnumberedWithoutAStopSeesItselfStopped) {
  ASSERT_EQ(importCutPhoto(kW, kH), 0);
  ASSERT_TRUE(settle());
  std::promise<void> blurring, outnumbered;
  auto outnumberedFuture = outnumbered.get_future();
  std::atomic<int> stoppedSeen{-1};
  view.blur = [&](bool, BlurJob& job) {
    blurring.set_value();
    outnumberedFuture.wait();
    stoppedSeen = job.isStopped();
  };
  engine->blurBackground(false);
  const bool blurStarted = blurring.get_future().wait_for(test::kHangLimit) == std::future_status::ready;
  // A request queued without a stop raises no flag: only its newer number tells the running job.
  if (blurStarted) engine->pushCutOutAction(12);
  const bool flagsRaised = engine->stopFlagsRaised();
  outnumbered.set_value();
  ASSERT_TRUE(blurStarted);
  ASSERT_FALSE(flagsRaised);
  ASSERT_TRUE(settle());
  EXPECT_EQ(stoppedSeen, 1);
  view.blur = nullptr;
}

}  // namespace
