// OneCut beyond the working size: on the strand photo at three sizes its masks equal those of the
// same graph cut by the reference max-flow, and an image whose graph cannot be held is refused
// before anything is read or allocated.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/mman.h>

#include "OneCut.h"
#include "StrandFixture.h"
#include "reference/ReferenceCut.h"

namespace {

struct Prepared {
  cv::Mat bins;
  int binCount = 0;
  float variance = 0.f;
};

Prepared prepare(const cv::Mat& img) {
  Prepared p;
  computeColorBins(p.bins, img, kOneCutBinsPerChannel, p.binCount);
  computeEdgeVariance(img, kOneCutRadius, p.variance);
  return p;
}

void expectSameLabels(int width, int height) {
  const test::CutFixture f = test::makeStrandFixture(width, height);
  const Prepared p = prepare(f.image);
  cv::Mat mask = f.labels.clone();
  ASSERT_EQ(oneCut(f.image, mask, p.bins, p.binCount, p.variance, f.rect, kOneCutSmoothWeight, kOneCutBinWeight,
                   kOneCutRadius),
            0);
  const cv::Mat expected = referenceOneCut(f.image, f.labels, f.rect, p.bins, p.binCount, p.variance);
  EXPECT_EQ(cv::countNonZero(mask != expected), 0);
  // Not a degenerate cut: both sides hold pixels.
  EXPECT_GT(cv::countNonZero(mask), 0);
  EXPECT_LT(cv::countNonZero(mask), mask.rows * mask.cols);
}

// The process's peak of mapped memory in kB.
long peakVirtualKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmPeak:") {
      status >> value;
      return value;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

}  // namespace

TEST(OneCut, SameLabelsAsTheReferenceWorkingSize) { expectSameLabels(320, 240); }

TEST(OneCut, SameLabelsAsTheReferenceAt640x480) { expectSameLabels(640, 480); }

// The reference needs a minute or two here, as long as the bins make it; under a sanitizer many
// times that. The smaller sizes run the same code there.
TEST(OneCut, SameLabelsAsTheReferenceFullSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "too slow under a sanitizer";
#endif
  expectSameLabels(1472, 1104);
}

// Headers over one page that faults on any access: a refusal must come before the first read,
// and before the graph's arrays are reserved.
TEST(OneCut, RefusesImagesWhoseGraphCannotBeHeld) {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* data = static_cast<uchar*>(page);
  const struct {
    int rows, cols;
  } sizes[] = {
      {100000, 100000},  // 10^10 pixels: the counts overflow an int
      {46341, 46341},    // just past 2^31 pixels
      {8000, 8001},      // just past the cap of 64 million pixels
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.rows << " x " << size.cols);
    const cv::Mat img(size.rows, size.cols, CV_8UC3, data);
    cv::Mat mask(size.rows, size.cols, CV_8UC1, data);
    const cv::Mat bins(size.rows, size.cols, CV_32FC1, data);
    const long peakBefore = peakVirtualKb();
    EXPECT_EQ(oneCut(img, mask, bins, 5000, 10.f, cv::Rect(0, 0, 100, 100), kOneCutSmoothWeight, kOneCutBinWeight,
                     kOneCutRadius),
              -1);
    EXPECT_LT(peakVirtualKb() - peakBefore, 16 * 1024);
    EXPECT_EQ(mask.data, data);
  }
  munmap(page, 4096);
}
