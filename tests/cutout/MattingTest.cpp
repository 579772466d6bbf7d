#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "MattingFixture.h"
#include "MattingTestSupport.h"
#include "sharedmatting.h"

namespace {

// A working-size object on a photo small enough to be its own working size.
void loadSmall(SharedMatting& m, const cv::Mat& bgr) {
  const std::vector<std::uint8_t> host = test::hostPixels(bgr);
  ASSERT_EQ(m.loadImageLowResolutionFromMemory(host.data(), bgr.cols, bgr.rows, 4), 0);
  ASSERT_EQ(m.setImageData(host.data(), bgr.cols, bgr.rows, 4), 0);
}

}  // namespace

TEST(Matting, SizesAndMasksWorkingSize) {
  const struct {
    int w, h, ew, eh;
  } cases[] = {
      {640, 480, 320, 240}, {1472, 1104, 320, 240}, {1001, 750, 320, 239}, {330, 250, 316, 240},
      {300, 240, 300, 240}, {480, 640, 240, 320},   {1104, 1472, 240, 320}, {200, 300, 200, 300},
      {300, 500, 192, 320}, {1472, 3, 320, 1},      {3, 1472, 1, 320},
  };
  for (const auto& c : cases) {
    int w = c.w, h = c.h;
    SharedMatting::getSmallImageSize(w, h);
    EXPECT_EQ(cv::Size(w, h), cv::Size(c.ew, c.eh)) << c.w << "x" << c.h;
  }
}

TEST(Matting, SizesAndMasksRectangleScribblesAndBinary) {
  SharedMatting m;
  loadSmall(m, cv::Mat(48, 64, CV_8UC3, cv::Scalar(10, 20, 30)));
  cv::Mat mask = m.labelMask();  // shares the object's pixels

  EXPECT_EQ(m.setRectInMask(0, 0, 64, 48), cv::Rect(0, 0, 63, 47));
  EXPECT_EQ(cv::countNonZero(mask(cv::Rect(0, 0, 63, 47)) == 3), 63 * 47);
  EXPECT_EQ(cv::countNonZero(mask.col(63)), 0);
  EXPECT_EQ(cv::countNonZero(mask.row(47)), 0);
  EXPECT_EQ(m.setRectInMask(-10, 5, 50, 20), cv::Rect(0, 5, 40, 20));
  EXPECT_EQ(m.setRectInMask(70, 5, 10, 10), cv::Rect());
  EXPECT_EQ(cv::countNonZero(mask), 0);

  // Scribbles 1 and 0 override the rectangle's labels; 3 keeps them.
  m.setRectInMask(10, 10, 20, 20);
  cv::Mat labels(48, 64, CV_8UC1, cv::Scalar(3));
  labels.at<uchar>(15, 15) = 0;  // inside the rectangle
  labels.at<uchar>(2, 2) = 1;    // outside
  ASSERT_EQ(m.setScribbleMask(labels.data), 0);
  EXPECT_EQ(mask.at<uchar>(15, 15), 0);
  EXPECT_EQ(mask.at<uchar>(2, 2), 1);
  EXPECT_EQ(mask.at<uchar>(16, 16), 3);
  EXPECT_EQ(mask.at<uchar>(40, 40), 0);

  for (int l = 0; l < 4; ++l) mask.at<uchar>(0, l) = uchar(l);
  ASSERT_EQ(m.maskToBinary(), 0);
  const cv::Mat binary = m.binaryMask();
  EXPECT_EQ(binary.at<uchar>(0, 0), 0);
  EXPECT_EQ(binary.at<uchar>(0, 1), 255);
  EXPECT_EQ(binary.at<uchar>(0, 2), 0);
  EXPECT_EQ(binary.at<uchar>(0, 3), 255);
}

TEST(Matting, WatershedNumbersBlobsAndGrowsThem) {
  SharedMatting m;
  cv::Mat photo(120, 160, CV_8UC3, cv::Scalar(40, 40, 40));
  cv::circle(photo, {40, 60}, 20, cv::Scalar(200, 50, 50), cv::FILLED);
  cv::circle(photo, {120, 60}, 20, cv::Scalar(50, 200, 50), cv::FILLED);
  loadSmall(m, photo);

  cv::Mat labels(120, 160, CV_8UC1, cv::Scalar(0));
  cv::circle(labels, {40, 60}, 10, cv::Scalar(255), cv::FILLED);
  cv::circle(labels, {120, 60}, 10, cv::Scalar(255), cv::FILLED);
  int counter = 0;
  const cv::Mat markers = m.watershedSegment(labels, counter);
  EXPECT_EQ(counter, 2);
  ASSERT_EQ(markers.type(), CV_32SC1);
  const int a = markers.at<int>(60, 40), b = markers.at<int>(60, 120);
  EXPECT_TRUE((a == 1 && b == 2) || (a == 2 && b == 1)) << a << " " << b;
  for (int x = 0; x < 160; ++x) {
    EXPECT_EQ(markers.at<int>(0, x), -1);
    EXPECT_EQ(markers.at<int>(119, x), -1);
  }
  // Every pixel inside the image lies in a region or on a boundary.
  EXPECT_EQ(cv::countNonZero(markers == 0), 0);

  cv::Mat none(120, 160, CV_8UC1, cv::Scalar(0));
  int unchanged = 0;
  EXPECT_EQ(cv::countNonZero(m.watershedSegment(none, unchanged)), 0);
  EXPECT_EQ(unchanged, 0);

  // Labels of another size than the image: all zero, counter as it came in.
  cv::Mat wrong(60, 80, CV_8UC1, cv::Scalar(0));
  cv::circle(wrong, {20, 20}, 5, cv::Scalar(255), cv::FILLED);
  int kept = 0;
  const cv::Mat failed = m.watershedSegment(wrong, kept);
  EXPECT_EQ(failed.size(), cv::Size(80, 60));
  EXPECT_EQ(cv::countNonZero(failed), 0);
  EXPECT_EQ(kept, 0);
}

// The expansion takes the first match of its scan: the left pixel of a row before the right one,
// but in the row pass the bottom pixel replaces the top one at equal distance.
TEST(Matting, ExpansionOrderDecidesBetweenEqualNeighbours) {
  const struct {
    cv::Point foreground, background;  // (column, row) of the two known pixels
    int expectedAlpha;
  } cases[] = {
      {{9, 10}, {11, 10}, 255},   // left foreground, right background
      {{11, 10}, {9, 10}, 0},     // left background
      {{10, 9}, {10, 11}, 0},     // above foreground, below background: below wins
      {{10, 11}, {10, 9}, 255},
  };
  const cv::Mat photo(21, 21, CV_8UC3, cv::Scalar(90, 90, 90));
  const std::vector<std::uint8_t> host = test::hostPixels(photo);
  for (const auto& c : cases) {
    test::CallbackRecorder recorder;
    SharedMatting m(recorder.show(), recorder.trimap());
    ASSERT_EQ(m.loadImageFromMemory(host.data(), 21, 21, 4), 0);
    cv::Mat trimap(21, 21, CV_8UC1, cv::Scalar(128));
    trimap.at<uchar>(c.foreground) = 255;
    trimap.at<uchar>(c.background) = 0;
    ASSERT_EQ(m.loadTrimapFromMemory(trimap.data, 21, 21, 1), 0);
    ASSERT_EQ(m.runMatting(), 0);
    ASSERT_EQ(recorder.order, "S");
    EXPECT_EQ(recorder.cutout.at<cv::Vec4b>(10, 10)[3], c.expectedAlpha) << c.foreground << c.background;
  }
}
