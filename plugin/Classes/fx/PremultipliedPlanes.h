#pragma once
// Helpers the two foreground filters share: OpenCV views of a picture, row-parallel loops and the
// alpha-weighted Gaussian of premultiplied float planes.

#include <functional>

#include <opencv2/core.hpp>

#include "ForegroundKernels.h"
#include "RgbaImage.h"

namespace fx::detail {

// Above this sigma the automatic method switches to box blurs.
inline constexpr double kExactGaussianLimit = 8.0;

// A float work picture of the type; fresh memory, advised into huge pages, since the 4 KiB page
// faults of tens of megabytes cost more than the filtering itself.
cv::Mat workPlanes(int rows, int cols, int type);

// Runs body(firstRow, endRow) over [0, rows) in stripes on OpenCV's threads.
void forRowStripes(int rows, const std::function<void(int, int)>& body);

// dst = Gaussian of src (float planes of 2 or 4 channels), edge pixels repeated outward. dst is
// allocated here; its rows are computed in stripes that read their neighbours from src.
void gaussian(const cv::Mat& src, cv::Mat& dst, double sigma, GaussianMethod method);

// The box widths (odd) of three box blurs whose sum has the variance of a Gaussian of sigma.
void boxWidthsForGaussian(double sigma, int widths[3]);

// One rounded byte of colour c (straight, clamped to 0..1 here) premultiplied by alpha a (0..255).
inline unsigned char premultiply(float c, float a) {
  c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
  return static_cast<unsigned char>(c * a + 0.5f);
}

}  // namespace fx::detail
