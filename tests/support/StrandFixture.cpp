#include "StrandFixture.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <opencv2/core.hpp>

namespace test {

namespace {

// Strands are narrower than a pixel: their colour is the subject's mixed into what lies behind.
void blend(cv::Vec3b& pixel, const cv::Vec3b& strand, double coverage) {
  for (int c = 0; c < 3; ++c)
    pixel[c] = cv::saturate_cast<uchar>(coverage * strand[c] + (1.0 - coverage) * pixel[c]);
}

}  // namespace

CutFixture makeStrandFixture(int width, int height, unsigned seed) {
  CutFixture f = makeCutFixture(width, height, seed);
  std::mt19937 rng(seed);

  // Thin diagonal stripes that swap the two background colours across the checkerboard, under a
  // little more noise: the background's colours stay few, so each bin holds many pixels.
  const int square = std::max(8, width / 40);
  const int period = std::max(4, width / 80);
  const cv::Vec3b swapped[2] = {{180, 120, 90}, {120, 160, 60}};
  std::normal_distribution<double> noise(0.0, 6.0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (f.truth.at<uchar>(y, x)) continue;
      cv::Vec3b& p = f.image.at<cv::Vec3b>(y, x);
      if ((x + 2 * y) / period % 3 == 0) p = swapped[(x / square + y / square) % 2];
      for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] + noise(rng));
    }

  // Strands: walks outward from the ellipse's edge that bend a little at every step.
  const double cx = width / 2.0, cy = height / 2.0, a = width / 5.0, b = height / 4.0;
  const int strandCount = std::max(40, width / 4);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const cv::Vec3b strandColors[2] = {{50, 90, 210}, {70, 150, 225}};
  for (int s = 0; s < strandCount; ++s) {
    const double angle = 2.0 * CV_PI * unit(rng);
    double x = cx + a * std::cos(angle), y = cy + b * std::sin(angle);
    double heading = angle + (unit(rng) - 0.5);
    const double coverage = 0.35 + 0.5 * unit(rng);
    const cv::Vec3b color = strandColors[s % 2];
    const int length = int((0.3 + 0.5 * unit(rng)) * std::min(a, b));
    for (int step = 0; step < length; ++step) {
      const int px = int(x), py = int(y);
      if (px < 0 || py < 0 || px >= width || py >= height) break;
      blend(f.image.at<cv::Vec3b>(py, px), color, coverage);
      if (coverage >= 0.5) f.truth.at<uchar>(py, px) = 1;
      heading += 0.25 * (unit(rng) - 0.5);
      x += std::cos(heading);
      y += std::sin(heading);
    }
  }
  return f;
}

}  // namespace test
