/*
 * Runs whole cuts and matting passes of SharedMatting and checks what reaches the callbacks that
 * CallbackRecorder binds: their order, their thread and the images they hand over. LoadedFixture
 * saves the cut fixture as a PNG in a temporary directory. Its load() must come before either cut:
 * it loads that file at working size, then gives the host's 4-channel pixels. expectCutout,
 * expectPicture and bandMSE judge the cut-out, the trimap picture and the soft matte against the
 * fixture's truth.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CutFixture.h"
#include "MattingFixture.h"
#include "MattingTestSupport.h"
#include "TempDir.h"
#include "sharedmatting.h"

namespace {

// Besides 0, the only values the trimap picture may hold; they are compared with its CV_32SC1
// pixels as ints.
constexpr std::uint32_t kRed = 0xff0000ffu, kGreen = 0xff00ff00u;

// The cut fixture as the plug-in hands it over: a working-size object loaded from a PNG, with
// the host's pixels.
struct LoadedFixture {
  test::CutFixture fixture;
  std::vector<std::uint8_t> host;
  cv::Mat labels;
  test::TempDir dir;
  std::string path;

  // Members initialise in declaration order, so dir exists before the body writes photo.png into
  // it.
  LoadedFixture(int width, int height) : fixture(test::makeCutFixture(width, height)) {
    host = test::hostPixels(fixture.image);
    labels = test::scribbleLabels(fixture);
    path = (dir / "photo.png").string();
    cv::imwrite(path, fixture.image);
  }
  // The low-resolution file load goes first and the host pixels second; an ASSERT failure returns
  // from here only, so callers go on.
  void load(SharedMatting& m) const {
    ASSERT_EQ(m.loadImageLowResolution(path), 0);
    ASSERT_EQ(m.setImageData(host.data(), fixture.image.cols, fixture.image.rows, 4), 0);
  }
  int scribbleCut(SharedMatting& m, int type) const {
    const cv::Rect& r = fixture.rect;
    // The scribble labels are the image's full size, while the rectangle comes from the fixture.
    return m.cutWithScribbleMask(r.x, r.y, r.width, r.height, labels.data, fixture.image.cols,
                                 fixture.image.rows, type);
  }
  int rectangleCut(SharedMatting& m) const {
    const cv::Rect& r = fixture.rect;
    return m.grabCutWithRect(r.x, r.y, r.width, r.height);
  }
};

// A cut-out passes if its colour never exceeds its alpha and its opaque pixels keep the host
// colour exactly. Alpha must also skip 1–5 and 250–254, and alpha ≥ 128 must overlap the truth
// with IoU ≥ 0.97.
void expectCutout(const cv::Mat& cutout, const test::CutFixture& f) {
  ASSERT_EQ(cutout.type(), CV_8UC4);
  ASSERT_EQ(cutout.size(), f.image.size());
  int hostMismatches = 0, forbidden = 0, overAlpha = 0;
  for (int y = 0; y < cutout.rows; ++y)
    for (int x = 0; x < cutout.cols; ++x) {
      const cv::Vec4b p = cutout.at<cv::Vec4b>(y, x);
      const int a = p[3];
      if ((a >= 1 && a <= 5) || (a >= 250 && a <= 254)) ++forbidden;
      // With alpha 100, a channel of 120 counts here.
      if (p[0] > a || p[1] > a || p[2] > a) ++overAlpha;
      if (a == 255) {
        const cv::Vec3b h = f.image.at<cv::Vec3b>(y, x);
        if (p[0] != h[0] || p[1] != h[1] || p[2] != h[2]) ++hostMismatches;
      }
    }
  EXPECT_EQ(hostMismatches, 0);
  EXPECT_EQ(forbidden, 0);
  EXPECT_EQ(overAlpha, 0);
  cv::Mat alpha;
  cv::extractChannel(cutout, alpha, 3);
  EXPECT_GE(test::maskIoU(alpha >= 128, f.truth), 0.97);
}

void expectPicture(const cv::Mat& picture, const test::CutFixture& f, double minimumIoU) {
  ASSERT_EQ(picture.size(), f.image.size());
  // Every pixel must be red, green or 0; only the green ones are measured against the truth.
  const cv::Mat known = (picture == int(kRed)) | (picture == int(kGreen)) | (picture == 0);
  EXPECT_EQ(cv::countNonZero(known), picture.rows * picture.cols);
  EXPECT_GE(test::maskIoU(picture == int(kGreen), f.truth), minimumIoU);
}

// Mean squared alpha error over the unknown band (trimap 128) only; a stored alpha of 204 (0.8)
// against a true 0.7 adds 0.01.
double bandMSE(const cv::Mat& cutout, const test::SoftDisc& disc) {
  double sum = 0.0;
  int count = 0;
  for (int y = 0; y < cutout.rows; ++y)
    for (int x = 0; x < cutout.cols; ++x) {
      if (disc.trimap.at<uchar>(y, x) != 128) continue;
      const double d = cutout.at<cv::Vec4b>(y, x)[3] / 255.0 - disc.alpha.at<float>(y, x);
      sum += d * d;
      ++count;
    }
  return sum / count;
}

}  // namespace

// A scribble cut calls show then trimap, both on the thread that called it; a rectangle cut calls
// them in the opposite order.
TEST(Matting, CallbacksScribbleThenRectangleCut) {
  const LoadedFixture lf(1472, 1104);
  test::CallbackRecorder recorder;
  SharedMatting m(recorder.show(), recorder.trimap());
  lf.load(m);

  // Starts at -2, so a worker that never assigns fails the check.
  int result = -2;
  std::thread worker([&] { result = lf.scribbleCut(m, 2); });
  // Taken before join, because a joined thread reports an empty id.
  const std::thread::id workerId = worker.get_id();
  worker.join();
  ASSERT_EQ(result, 0);
  EXPECT_EQ(recorder.order, "ST");
  ASSERT_EQ(recorder.threads.size(), 2u);
  EXPECT_EQ(recorder.threads[0], workerId);
  EXPECT_EQ(recorder.threads[1], workerId);
  expectCutout(recorder.cutout, lf.fixture);
  expectPicture(recorder.picture, lf.fixture, 0.95);

  recorder.order.clear();
  EXPECT_EQ(lf.rectangleCut(m), 0);
  EXPECT_EQ(recorder.order, "TS");
}

// A stop set inside a callback skips the cut's second callback, yet the cut still returns 0.
TEST(Matting, StopFromInsideTheCallbacks) {
  const LoadedFixture lf(320, 240);
  test::CallbackRecorder recorder;
  SharedMatting m(recorder.show(), recorder.trimap());
  lf.load(m);

  recorder.onTrimap = [&] { m.setStop(true); };
  EXPECT_EQ(lf.rectangleCut(m), 0);
  EXPECT_EQ(recorder.order, "T");

  // The flag stays set across cuts until it is cleared.
  m.setStop(false);
  recorder.order.clear();
  recorder.onTrimap = nullptr;
  recorder.onShow = [&] { m.setStop(true); };
  EXPECT_EQ(lf.scribbleCut(m, 2), 0);
  EXPECT_EQ(recorder.order, "S");

  m.setStop(false);
  recorder.order.clear();
  recorder.onShow = nullptr;
  EXPECT_EQ(lf.scribbleCut(m, 2), 0);
  EXPECT_EQ(lf.rectangleCut(m), 0);
  EXPECT_EQ(recorder.order, "STTS");
}

TEST(Matting, StopFromAnotherThreadDuringRunMatting) {
  const test::SoftDisc disc = test::makeSoftDisc(640, 480);
  const std::vector<std::uint8_t> host = test::hostPixels(disc.image);
  test::CallbackRecorder recorder;
  SharedMatting m(recorder.show(), recorder.trimap());
  ASSERT_EQ(m.loadImageFromMemory(host.data(), 640, 480, 4), 0);
  ASSERT_EQ(m.loadTrimapFromMemory(disc.trimap.data, 640, 480, 1), 0);

  std::atomic<bool> started{false};
  std::thread stopper([&] {
    while (!started.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m.setStop(true);
  });
  started.store(true);
  EXPECT_EQ(m.runMatting(), 0);
  stopper.join();
  // A run stopped midway calls neither callback.
  EXPECT_EQ(recorder.order, "");
}

// At both sizes, runMatting makes exactly one show call, and its alpha stays within 0.01 MSE of
// the disc's soft alpha in the band.
TEST(Matting, QualityOnASoftDisc) {
  for (cv::Size size : {cv::Size(320, 240), cv::Size(640, 480)}) {
    SCOPED_TRACE(testing::Message() << size);
    const test::SoftDisc disc = test::makeSoftDisc(size.width, size.height);
    const std::vector<std::uint8_t> host = test::hostPixels(disc.image);
    test::CallbackRecorder recorder;
    SharedMatting m(recorder.show(), recorder.trimap());
    ASSERT_EQ(m.loadImageFromMemory(host.data(), size.width, size.height, 4), 0);
    ASSERT_EQ(m.setImageData(host.data(), size.width, size.height, 4), 0);
    ASSERT_EQ(m.loadTrimapFromMemory(disc.trimap.data, size.width, size.height, 1), 0);
    ASSERT_EQ(m.runMatting(), 0);
    ASSERT_EQ(recorder.order, "S");
    EXPECT_LE(bandMSE(recorder.cutout, disc), 0.01);
  }
}
