// What the matting object does around its cuts: a failing GrabCut, trimaps from files, the stop
// flags, rectangles that clamp to nothing, and a OneCut stopped inside its max-flow.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "CutFixture.h"
#include "MattingFixture.h"
#include "MattingTestSupport.h"
#include "OneCut.h"
#include "TempDir.h"
#include "sharedmatting.h"

namespace {

constexpr std::uint32_t kRed = 0xff0000ffu, kGreen = 0xff00ff00u;

// A working-size object on a photo small enough to be its own working size.
struct SmallCut {
  test::CutFixture fixture = test::makeCutFixture(160, 120);
  std::vector<std::uint8_t> host = test::hostPixels(fixture.image);
  test::CallbackRecorder recorder;
  SharedMatting m{recorder.show(), recorder.trimap()};

  SmallCut() {
    EXPECT_EQ(m.loadImageLowResolutionFromMemory(host.data(), 160, 120, 4), 0);
    EXPECT_EQ(m.setImageData(host.data(), 160, 120, 4), 0);
  }
};

struct StopFlagReset {
  ~StopFlagReset() { g_bStopFlagMaxflow.store(0); }
};

}  // namespace

TEST(Matting, GrabCutErrorEndsTheScribbleCutWithoutCallbacks) {
  SmallCut cut;
  const cv::Mat background(120, 160, CV_8UC1, cv::Scalar(0));  // no foreground sample at all
  const cv::Mat binary = cut.m.binaryMask().clone();
  testing::internal::CaptureStdout();
  EXPECT_EQ(cut.m.cutWithScribbleMask(20, 20, 100, 80, background.data, 160, 120, 1), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("grabCut error\n"), std::string::npos);
  EXPECT_EQ(cut.recorder.order, "");
  EXPECT_EQ(cv::countNonZero(cut.m.labelMask()), 0);  // what the rectangle and labels wrote
  EXPECT_EQ(cv::norm(cut.m.binaryMask(), binary, cv::NORM_INF), 0.0);
  EXPECT_TRUE(cut.m.trimap().empty());
}

TEST(Matting, TrimapFromAFileOfTheWorkingSizeOnly) {
  test::TempDir dir;
  const cv::Mat photo(30, 40, CV_8UC3, cv::Scalar(10, 200, 90));
  const std::vector<std::uint8_t> host = test::hostPixels(photo);
  test::CallbackRecorder recorder;
  SharedMatting m(recorder.show(), recorder.trimap());
  ASSERT_EQ(m.loadImageFromMemory(host.data(), 40, 30, 4), 0);
  ASSERT_EQ(m.setImageData(host.data(), 40, 30, 4), 0);

  const std::string small = (dir / "small.png").string();
  ASSERT_TRUE(cv::imwrite(small, cv::Mat(15, 20, CV_8UC1, cv::Scalar(255))));
  testing::internal::CaptureStdout();
  EXPECT_EQ(m.loadTrimap(small), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading m_pTrimap Failed!\n");
  EXPECT_TRUE(m.trimap().empty());

  cv::Mat halves(30, 40, CV_8UC1, cv::Scalar(0));
  halves.colRange(20, 40).setTo(255);
  const std::string fits = (dir / "fits.png").string();
  ASSERT_TRUE(cv::imwrite(fits, halves));
  ASSERT_EQ(m.loadTrimap(fits), 0);
  ASSERT_EQ(m.trimap().size(), cv::Size(40, 30));
  cv::Mat first;
  cv::extractChannel(m.trimap(), first, 0);
  EXPECT_EQ(cv::norm(first, halves, cv::NORM_INF), 0.0);
  ASSERT_EQ(m.runMatting(), 0);
  ASSERT_EQ(recorder.order, "S");
  EXPECT_EQ(recorder.cutout.at<cv::Vec4b>(15, 5)[3], 0);
  EXPECT_EQ(recorder.cutout.at<cv::Vec4b>(15, 35)[3], 255);
}

TEST(Matting, SetStopRaisesTheMaxflowFlagEitherWay) {
  StopFlagReset reset;
  SharedMatting m;
  for (bool stop : {false, true}) {
    g_bStopFlagMaxflow.store(0);
    m.setStop(stop);
    EXPECT_EQ(g_bStopFlagMaxflow.load(), 1) << stop;
  }
}

// A rectangle right of the photo clamps to no width: the rectangle cut goes on with an all
// background mask, the scribble cuts with the labels alone.
TEST(Matting, RectangleClampedToNothingSkipsTheCut) {
  {
    SCOPED_TRACE("rectangle cut");
    SmallCut cut;
    EXPECT_EQ(cut.m.grabCutWithRect(200, 10, 50, 50), 0);
    EXPECT_EQ(cut.m.rect(), cv::Rect());
    ASSERT_EQ(cut.recorder.order, "TS");
    EXPECT_EQ(cv::countNonZero(cut.recorder.picture != int(kRed)), 0);
    cv::Mat alpha;
    cv::extractChannel(cut.recorder.cutout, alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha), 0);
  }
  cv::Mat labels(120, 160, CV_8UC1, cv::Scalar(3));
  labels(cv::Rect(60, 40, 40, 40)).setTo(1);
  labels(cv::Rect(0, 0, 30, 30)).setTo(0);
  for (int type : {2, 1}) {
    SCOPED_TRACE(type == 2 ? "OneCut scribbles" : "GrabCut scribbles");
    SmallCut cut;
    EXPECT_EQ(cut.m.cutWithScribbleMask(200, 10, 50, 50, labels.data, 160, 120, type), 0);
    ASSERT_EQ(cut.recorder.order, "ST");
    EXPECT_EQ(cv::countNonZero(cut.recorder.picture == int(kGreen)), 40 * 40);
    EXPECT_EQ(cv::countNonZero((cut.recorder.picture == int(kGreen)) != (labels == 1)), 0);
    EXPECT_EQ(cut.recorder.cutout.at<cv::Vec4b>(60, 80)[3], 255);
    EXPECT_EQ(cut.recorder.cutout.at<cv::Vec4b>(100, 130)[3], 0);
  }
}

// Stopped before its first pass, the max-flow has reached nothing but the pixels with terminal
// links of their own: the sure background is 0, every other pixel stays 1.
TEST(Matting, StopDuringOneCutsMaxflowLeavesUnreachedPixelsForeground) {
  StopFlagReset reset;
  const test::CutFixture f = test::makeCutFixture(480, 360);
  cv::Mat bins(f.image.size(), CV_32FC1);
  int binCount = 0;
  float variance = 0.f;
  computeColorBins(bins, f.image, 64, binCount);
  computeEdgeVariance(f.image, 1, variance);

  cv::Mat full = f.labels.clone();
  oneCut(f.image, full, bins, binCount, variance, f.rect, 20.f, 1.f, 1);

  cv::Mat stopped = f.labels.clone();
  std::atomic<bool> done{false}, spinning{false};
  // oneCut lowers the flag as it starts; the stopper raises it again long before the graph is
  // built. It runs at real-time priority where that is allowed: on a busy machine an ordinary
  // thread may wait for a core longer than the graph takes to build, and the stop then comes
  // mid-flow.
  std::thread stopper([&] {
    spinning = true;
    while (!done.load()) stopOneCut();
  });
  sched_param realTime{};
  realTime.sched_priority = sched_get_priority_min(SCHED_FIFO);
  pthread_setschedparam(stopper.native_handle(), SCHED_FIFO, &realTime);
  while (!spinning.load()) std::this_thread::yield();
  oneCut(f.image, stopped, bins, binCount, variance, f.rect, 20.f, 1.f, 1);
  done = true;
  stopper.join();

  const cv::Mat unreached = (f.labels != 0) / 255;
  EXPECT_EQ(cv::countNonZero(stopped != unreached), 0);
  EXPECT_GT(cv::countNonZero(full != unreached), 1000);  // a whole cut takes probable pixels away
}
