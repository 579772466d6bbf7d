#pragma once
// A synthetic photo to cut: a noisy checkerboard subject ellipse on a noisy checkerboard
// background, with the ellipse as ground truth and a marker rectangle with two scribbles.

#include <opencv2/core.hpp>

namespace test {

struct CutFixture {
  cv::Mat image;   // CV_8UC3, BGR
  cv::Mat truth;   // CV_8UC1, 1 inside the ellipse, 0 outside
  cv::Mat labels;  // CV_8UC1 GrabCut labels: 3 in the rectangle, 0 outside, scribbles 1 and 0
  cv::Rect rect;   // the marker rectangle
  cv::Rect foregroundScribble;
  cv::Rect backgroundScribble;
};

// Any width × height; the same seed gives the same pixels.
CutFixture makeCutFixture(int width, int height, unsigned seed = 1);

// The labels without the scribbles: 3 inside the rectangle, 0 outside.
cv::Mat rectangleLabels(const CutFixture& fixture);

// The scribbles alone, as the plug-in hands them to a scribble cut: 1 and 0 on the strokes, 3
// everywhere else.
cv::Mat scribbleLabels(const CutFixture& fixture);

// Intersection over union of the non-zero pixels of two masks of one size.
double maskIoU(const cv::Mat& a, const cv::Mat& b);

}  // namespace test
