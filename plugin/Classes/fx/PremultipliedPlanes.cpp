#include "PremultipliedPlanes.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace fx::detail {

namespace {

// Stripes of at least this many rows keep a blur's overlap small next to its work.
constexpr int kMinStripeRows = 32;

void exactGaussian(const cv::Mat& src, cv::Mat& dst, double sigma) {
  forRowStripes(src.rows, [&](int begin, int end) {
    // A row range of src keeps its parent's rows around it: the blur reads real neighbours.
    cv::Mat out = dst.rowRange(begin, end);
    cv::GaussianBlur(src.rowRange(begin, end), out, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
  });
}

void boxBlur(const cv::Mat& src, cv::Mat& dst, int width) {
  forRowStripes(src.rows, [&](int begin, int end) {
    cv::Mat out = dst.rowRange(begin, end);
    cv::blur(src.rowRange(begin, end), out, cv::Size(width, width), cv::Point(-1, -1), cv::BORDER_REPLICATE);
  });
}

}  // namespace

void forRowStripes(int rows, const std::function<void(int, int)>& body) {
  const int stripes = std::max(1, std::min(cv::getNumThreads() * 2, rows / kMinStripeRows));
  cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
    for (int s = range.start; s < range.end; ++s) {
      const int begin = static_cast<int>(static_cast<long long>(rows) * s / stripes);
      const int end = static_cast<int>(static_cast<long long>(rows) * (s + 1) / stripes);
      if (begin < end) body(begin, end);
    }
  });
}

void boxWidthsForGaussian(double sigma, int widths[3]) {
  // Three boxes of widths wl or wl + 2 (odd), m of them narrow, whose variances (w² - 1) / 12 add
  // up to sigma² as closely as whole widths allow.
  constexpr int n = 3;
  const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
  int wl = static_cast<int>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  wl = std::max(wl, 1);
  const int wu = wl + 2;
  const double mIdeal = (12.0 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0);
  const int m = std::clamp(static_cast<int>(std::lround(mIdeal)), 0, n);
  for (int i = 0; i < n; ++i) widths[i] = i < m ? wl : wu;
}

void gaussian(const cv::Mat& src, cv::Mat& dst, double sigma, GaussianMethod method) {
  dst.create(src.size(), src.type());
  const bool boxes = method == GaussianMethod::Boxes ||
                     (method == GaussianMethod::Automatic && sigma > kExactGaussianLimit);
  if (!boxes) {
    exactGaussian(src, dst, sigma);
    return;
  }
  int widths[3];
  boxWidthsForGaussian(sigma, widths);
  cv::Mat scratch(src.size(), src.type());
  boxBlur(src, dst, widths[0]);
  boxBlur(dst, scratch, widths[1]);
  boxBlur(scratch, dst, widths[2]);
}

}  // namespace fx::detail
