// The matting object as a new caller meets it: its matte is read through the public getter on a
// non-const object, and OneCut.h's settings reproduce the object's own scribble cut, which is the
// reference max-flow's cut of the same labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "MattingFixture.h"
#include "OneCut.h"
#include "StrandFixture.h"
#include "reference/ReferenceCut.h"
#include "sharedmatting.h"

TEST(SharedMatting, InterfaceMatteGetterAndOneCutSettings) {
  const test::CutFixture f = test::makeStrandFixture(640, 480);
  const cv::Mat scribbles = test::scribbleLabels(f);
  const std::vector<std::uint8_t> host = test::hostPixels(f.image);
  SharedMatting m;
  ASSERT_EQ(m.loadImageLowResolutionFromMemory(host.data(), 640, 480, 4), 0);
  ASSERT_EQ(m.setImageData(host.data(), 640, 480, 4), 0);

  // The labels the scribble cut starts from: the rectangle at the working size (half the photo),
  // then the scribbles.
  const cv::Rect rect = m.setRectInMask(f.rect.x / 2, f.rect.y / 2, f.rect.width / 2, f.rect.height / 2);
  ASSERT_EQ(m.setScribbleMask(scribbles.data), 0);
  const cv::Mat labels = m.labelMask().clone();
  cv::Mat ownCut = labels.clone();
  cv::Mat working;
  cv::cvtColor(m.workingImage(), working, cv::COLOR_BGRA2BGR);
  cv::Mat bins;
  int binCount = 0;
  float variance = 0.f;
  computeColorBins(bins, working, kOneCutBinsPerChannel, binCount);
  computeEdgeVariance(working, kOneCutRadius, variance);
  ASSERT_EQ(oneCut(working, ownCut, bins, binCount, variance, rect, kOneCutSmoothWeight, kOneCutBinWeight,
                   kOneCutRadius),
            0);

  ASSERT_EQ(m.cutWithScribbleMask(f.rect.x, f.rect.y, f.rect.width, f.rect.height, scribbles.data, 640, 480, 2), 0);
  EXPECT_EQ(cv::countNonZero(m.labelMask() != ownCut), 0);
  EXPECT_EQ(cv::countNonZero(ownCut != referenceOneCut(working, labels, rect, bins, binCount, variance)), 0);
  EXPECT_GT(cv::countNonZero(ownCut), 0);
  EXPECT_LT(cv::countNonZero(ownCut), int(ownCut.total()));

  // The public getter, not the private step of the same name it once shared.
  const cv::Mat& matte = m.matte();
  ASSERT_EQ(matte.size(), cv::Size(320, 240));
  EXPECT_EQ(matte.type(), CV_8UC1);
  EXPECT_GT(cv::countNonZero(matte == 255), 0);
  EXPECT_GT(cv::countNonZero(matte == 0), 0);
}
