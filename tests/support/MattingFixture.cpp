/*
 * Renders a noisy disc blended over a gradient by a known linear alpha, with the matching trimap.
 * It also converts OpenCV images into the host's bottom-up straight RGBA bytes.
 */
#include "MattingFixture.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace test {

SoftDisc makeSoftDisc(int width, int height, unsigned seed) {
  SoftDisc disc;
  disc.alpha.create(height, width, CV_32FC1);
  disc.trimap.create(height, width, CV_8UC1);
  cv::Mat color(height, width, CV_32FC3);
  const double radius = 0.3 * std::min(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - width / 2.0, y - height / 2.0);
      // The alpha ramps over 12 pixels centred on the radius: 1 at d ≤ radius−6, 0 at d ≥
      // radius+6, 0.5 at d = radius.
      const double a = std::clamp((radius + 6.0 - d) / 12.0, 0.0, 1.0);
      const cv::Vec3d f(40.0 + 100.0 * x / width, 60.0, 200.0 - 60.0 * y / height);
      const cv::Vec3d b(150.0, 170.0 - 80.0 * x / width, 40.0 + 50.0 * y / height);
      color.at<cv::Vec3f>(y, x) = cv::Vec3f(a * f + (1.0 - a) * b);
      disc.alpha.at<float>(y, x) = float(a);
      // Only an exact 0 or 1 is definite; every partial alpha is marked unknown (128).
      disc.trimap.at<uchar>(y, x) = a >= 1.0 ? 255 : a <= 0.0 ? 0 : 128;
    }
  cv::Mat noise(height, width, CV_32FC3);
  cv::RNG rng(seed);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(2));
  color += noise;
  color.convertTo(disc.image, CV_8UC3);  // rounds and clamps
  return disc;
}

std::vector<std::uint8_t> hostPixels(const cv::Mat& image) {
  cv::Mat rgba;
  cv::cvtColor(image, rgba, image.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA);
  // Flip code 0 mirrors the rows, putting the bottom row first.
  cv::flip(rgba, rgba, 0);
  // The span from datastart to dataend is the whole image because cvtColor's newly allocated
  // output is continuous.
  return std::vector<std::uint8_t>(rgba.datastart, rgba.dataend);
}

}  // namespace test
