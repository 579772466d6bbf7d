/*
 * Applies an unsharp mask to premultiplied RGBA: it blurs all four channels as floats, divides
 * each blurred colour by blurred alpha to get the alpha-weighted straight colour around a pixel,
 * and pushes the pixel's straight colour away from it by intensity.
 */
#include <algorithm>
#include <cmath>

#include "ForegroundKernels.h"
#include "PremultipliedPlanes.h"

namespace fx {

namespace {

// Far beyond any picture the plug-in holds; keeps the box widths well inside int.
constexpr float kMaxRadius = 1000.0f;

}  // namespace

std::shared_ptr<const RgbaImage> unsharpMask(const std::shared_ptr<const RgbaImage>& image, float radius,
                                             float intensity, GaussianMethod method) {
  // Zero intensity, or a radius that is not positive and finite, returns the input itself; a
  // negative intensity is kept and moves colour toward the blur.
  if (!image || !std::isfinite(radius) || !std::isfinite(intensity) || radius <= 0.0f || intensity == 0.0f)
    return image;
  const int w = image->width(), h = image->height();

  cv::Mat planes = detail::workPlanes(h, w, CV_32FC4);
  detail::forRowStripes(h, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* s = image->row(y);
      float* p = planes.ptr<float>(y);
      for (int i = 0; i < 4 * w; ++i) p[i] = s[i];
    }
  });
  cv::Mat blurred;
  detail::gaussian(planes, blurred, std::min(radius, kMaxRadius), method);

  auto out = RgbaImage::create(w, h);
  detail::forRowStripes(h, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* s = image->row(y);
      const float* b = blurred.ptr<float>(y);
      std::uint8_t* d = out->row(y);
      for (int x = 0; x < w; ++x, s += 4, b += 4, d += 4) {
        const float a = s[3];
        if (s[3] == 0) {
          d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
          continue;
        }
        const float weight = b[3];
        for (int c = 0; c < 3; ++c) {
          const float straight = s[c] / a;
          const float around = weight > 0.0f ? b[c] / weight : straight;
          // Example: straight 0.5 amid 0.3 with intensity 0.5 gives 0.6, which is clamped to 0..1
          // and then premultiplied.
          d[c] = detail::premultiply(straight + intensity * (straight - around), a);
        }
        d[3] = s[3];
      }
    }
  });
  return out;
}

}  // namespace fx
