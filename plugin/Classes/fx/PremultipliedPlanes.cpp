#include "PremultipliedPlanes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "HugePages.h"

namespace fx::detail {

namespace {

// Stripes of at least this many rows or columns keep the work per task well above its overhead.
constexpr int kMinStripe = 32;

// body(first, end) over [0, count) in stripes on OpenCV's threads.
void forStripes(int count, const std::function<void(int, int)>& body) {
  const int stripes = std::max(1, std::min(cv::getNumThreads() * 2, count / kMinStripe));
  cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
    for (int s = range.start; s < range.end; ++s) {
      const int begin = static_cast<int>(static_cast<long long>(count) * s / stripes);
      const int end = static_cast<int>(static_cast<long long>(count) * (s + 1) / stripes);
      if (begin < end) body(begin, end);
    }
  });
}

// The Gaussian in two passes: along rows on stripes of rows, then along columns on stripes of
// columns, so no stripe recomputes its neighbours' rows (the halo a square kernel on row stripes
// would cost, as tall as the kernel). A stripe keeps its parent's pixels around it, so each pass
// reads real neighbours and equals the whole-picture pass.
void exactGaussian(const cv::Mat& src, cv::Mat& dst, double sigma) {
  // OpenCV's own kernel size for float pictures: 4 sigma each side.
  const int size = cvRound(sigma * 8 + 1) | 1;
  cv::Mat across = workPlanes(src.rows, src.cols, src.type());
  forStripes(src.rows, [&](int begin, int end) {
    cv::Mat out = across.rowRange(begin, end);
    cv::GaussianBlur(src.rowRange(begin, end), out, cv::Size(size, 1), sigma, sigma, cv::BORDER_REPLICATE);
  });
  forStripes(src.cols, [&](int begin, int end) {
    cv::Mat out = dst.colRange(begin, end);
    cv::GaussianBlur(across.colRange(begin, end), out, cv::Size(1, size), sigma, sigma, cv::BORDER_REPLICATE);
  });
}

inline int clampIndex(int i, int count) { return i < 0 ? 0 : (i >= count ? count - 1 : i); }

// A running-sum box of odd width along one row of C interleaved floats, edge values repeated
// outward. Sums in double, so a long row does not drift.
template <int C>
void boxAlongRow(const float* in, float* out, int count, int width) {
  const int half = width / 2;
  const double scale = 1.0 / width;
  double sum[C] = {};
  for (int i = -half; i <= half; ++i)
    for (int c = 0; c < C; ++c) sum[c] += in[clampIndex(i, count) * C + c];
  for (int x = 0; x < count; ++x) {
    const float* add = in + clampIndex(x + half + 1, count) * C;
    const float* sub = in + clampIndex(x - half, count) * C;
    for (int c = 0; c < C; ++c) {
      out[x * C + c] = static_cast<float>(sum[c] * scale);
      sum[c] += static_cast<double>(add[c]) - sub[c];
    }
  }
}

// The same along columns [first, end) of a picture, a whole row segment at a time.
void boxAlongColumns(const cv::Mat& in, cv::Mat& out, int first, int end, int width, std::vector<double>& sums) {
  const int channels = in.channels(), rows = in.rows, half = width / 2;
  const int n = (end - first) * channels, offset = first * channels;
  const double scale = 1.0 / width;
  sums.assign(static_cast<std::size_t>(n), 0.0);
  for (int i = -half; i <= half; ++i) {
    const float* row = in.ptr<float>(clampIndex(i, rows)) + offset;
    for (int j = 0; j < n; ++j) sums[j] += row[j];
  }
  for (int y = 0; y < rows; ++y) {
    float* o = out.ptr<float>(y) + offset;
    const float* add = in.ptr<float>(clampIndex(y + half + 1, rows)) + offset;
    const float* sub = in.ptr<float>(clampIndex(y - half, rows)) + offset;
    for (int j = 0; j < n; ++j) {
      o[j] = static_cast<float>(sums[j] * scale);
      sums[j] += static_cast<double>(add[j]) - sub[j];
    }
  }
}

// Three boxes in a row: boxes are separable and commute, so all three run along the rows
// (a row stays in cache), then all three along the columns, each on stripes of its own.
template <int C>
void threeBoxes(const cv::Mat& src, cv::Mat& dst, const int widths[3]) {
  cv::Mat scratch = workPlanes(src.rows, src.cols, src.type());
  forStripes(src.rows, [&](int begin, int end) {
    std::vector<float> a(static_cast<std::size_t>(src.cols) * C), b(a.size());
    for (int y = begin; y < end; ++y) {
      boxAlongRow<C>(src.ptr<float>(y), a.data(), src.cols, widths[0]);
      boxAlongRow<C>(a.data(), b.data(), src.cols, widths[1]);
      boxAlongRow<C>(b.data(), dst.ptr<float>(y), src.cols, widths[2]);
    }
  });
  forStripes(src.cols, [&](int begin, int end) {
    std::vector<double> sums;
    boxAlongColumns(dst, scratch, begin, end, widths[0], sums);
    boxAlongColumns(scratch, dst, begin, end, widths[1], sums);
    boxAlongColumns(dst, scratch, begin, end, widths[2], sums);
  });
  std::swap(dst, scratch);
}

}  // namespace

cv::Mat workPlanes(int rows, int cols, int type) {
  cv::Mat m;
  m.allocator = imageio::detail::hugePageAllocator();
  m.create(rows, cols, type);
  return m;
}

void forRowStripes(int rows, const std::function<void(int, int)>& body) { forStripes(rows, body); }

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
  dst = workPlanes(src.rows, src.cols, src.type());
  const bool boxes = method == GaussianMethod::Boxes ||
                     (method == GaussianMethod::Automatic && sigma > kExactGaussianLimit);
  if (!boxes) {
    exactGaussian(src, dst, sigma);
    return;
  }
  int widths[3];
  boxWidthsForGaussian(sigma, widths);
  switch (src.channels()) {
    case 2: threeBoxes<2>(src, dst, widths); break;
    case 4: threeBoxes<4>(src, dst, widths); break;
    default: CV_Error(cv::Error::StsBadArg, "box blurs take 2 or 4 channels");
  }
}

}  // namespace fx::detail
