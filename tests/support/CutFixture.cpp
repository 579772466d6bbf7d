/*
 * Builds a seeded synthetic cut scene: an ellipse of checks in subject colours over checks in
 * background colours, with clamped Gaussian noise added and the ellipse kept as truth. The labels
 * are rectangleLabels with scribbleLabels laid over them wherever a scribble is not 3. maskIoU
 * scores a cut mask against the truth.
 */
#include "CutFixture.h"

#include <algorithm>
#include <opencv2/core.hpp>

namespace test {

namespace {

// Each pair is indexed by checker parity.
const cv::Vec3b kSubject[2] = {{40, 60, 200}, {60, 140, 220}};
const cv::Vec3b kBackground[2] = {{120, 160, 60}, {180, 120, 90}};

}  // namespace

CutFixture makeCutFixture(int width, int height, unsigned seed) {
  CutFixture f;
  f.image.create(height, width, CV_8UC3);
  f.truth.create(height, width, CV_8UC1);
  const double cx = width / 2.0, cy = height / 2.0;
  // The semi-axes are a fifth of the width and a quarter of the height, so a 400×320 image gets an
  // 80×80 ellipse centred at (200, 160).
  const double a = width / 5.0, b = height / 4.0;
  // The check size grows with the width but is never below 8 pixels; a width of 400 gives 10.
  const int square = std::max(8, width / 40);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / b;
      const bool inside = dx * dx + dy * dy <= 1.0;
      const int parity = (x / square + y / square) % 2;
      f.image.at<cv::Vec3b>(y, x) = inside ? kSubject[parity] : kBackground[parity];
      f.truth.at<uchar>(y, x) = inside ? 1 : 0;
    }
  }
  cv::Mat noise(height, width, CV_16SC3);
  cv::RNG rng(seed);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(12));
  cv::Mat wide;
  // The noise is added in 16-bit signed, so negative sums survive until the clamp back to 8 bits.
  f.image.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(f.image, CV_8UC3);  // saturating: clamps to 0..255

  f.rect = cv::Rect(width / 6, height / 6, 2 * width / 3, 2 * height / 3);
  const int thickness = std::max(3, height / 80);
  // A width of 2·(width/10)+1 centres the bar on width/2: at width 400 it runs from 160 to 240.
  f.foregroundScribble =
      cv::Rect(width / 2 - width / 10, height / 2 - thickness / 2, 2 * (width / 10) + 1, thickness);
  // At 5/24 of the height the bar lies inside the rectangle (top at 4/24) but above the ellipse
  // (top at 6/24). At height 320 the thickness is 4, giving rows 64 to 67 against an ellipse top
  // of 80.
  f.backgroundScribble =
      cv::Rect(width / 2 - width / 6, 5 * height / 24 - thickness / 2, 2 * (width / 6) + 1, thickness);
  f.labels = rectangleLabels(f);
  const cv::Mat scribbles = scribbleLabels(f);
  scribbles.copyTo(f.labels, scribbles != 3);
  return f;
}

cv::Mat rectangleLabels(const CutFixture& fixture) {
  cv::Mat labels(fixture.image.size(), CV_8UC1, cv::Scalar(0));
  labels(fixture.rect).setTo(3);
  return labels;
}

cv::Mat scribbleLabels(const CutFixture& fixture) {
  cv::Mat labels(fixture.image.size(), CV_8UC1, cv::Scalar(3));
  const cv::Rect image(0, 0, labels.cols, labels.rows);
  // The bars are clipped to the image before setTo. The background bar is drawn second, so it wins
  // where the two overlap.
  labels(fixture.foregroundScribble & image).setTo(1);
  labels(fixture.backgroundScribble & image).setTo(0);
  return labels;
}

double maskIoU(const cv::Mat& a, const cv::Mat& b) {
  CV_Assert(a.size() == b.size() && a.type() == CV_8UC1 && b.type() == CV_8UC1);
  const cv::Mat inA = a != 0, inB = b != 0;
  const int intersection = cv::countNonZero(inA & inB);
  const int both = cv::countNonZero(inA | inB);
  // Two empty masks count as a perfect match instead of dividing zero by zero.
  return both == 0 ? 1.0 : double(intersection) / double(both);
}

}  // namespace test
