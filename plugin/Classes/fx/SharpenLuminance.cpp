/*
 * Sharpens only luminance: it blurs premultiplied luminance and alpha together, divides the two to
 * get each pixel's alpha-weighted neighbourhood luminance, and adds strength times the pixel's
 * difference from it equally to red, green and blue before premultiplying again.
 */
#include <cmath>

#include "ForegroundKernels.h"
#include "PremultipliedPlanes.h"

namespace fx {

namespace {

// The Rec. 709 luma weights, used both for the blurred plane and for each pixel's own luminance.
constexpr float kWeightRed = 0.2126f, kWeightGreen = 0.7152f, kWeightBlue = 0.0722f;
constexpr double kSigma = 1.69;
// Sharpness 2, the catalogue's default, then gives the customary strength 0.4.
constexpr float kStrengthPerSharpness = 0.2f;

}  // namespace

std::shared_ptr<const RgbaImage> sharpenLuminance(const std::shared_ptr<const RgbaImage>& image, float sharpness) {
  // A null picture, or a sharpness that is not a positive finite number, returns the input itself
  // rather than a new picture.
  if (!image || !std::isfinite(sharpness) || sharpness <= 0.0f) return image;
  const int w = image->width(), h = image->height();

  // Luminance of the premultiplied colour and alpha: their blurs divide to the alpha-weighted
  // blur of straight luminance.
  cv::Mat planes = detail::workPlanes(h, w, CV_32FC2);
  detail::forRowStripes(h, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* s = image->row(y);
      float* p = planes.ptr<float>(y);
      for (int x = 0; x < w; ++x, s += 4) {
        p[2 * x] = kWeightRed * s[0] + kWeightGreen * s[1] + kWeightBlue * s[2];
        p[2 * x + 1] = s[3];
      }
    }
  });
  cv::Mat blurred;
  detail::gaussian(planes, blurred, kSigma, GaussianMethod::Exact);

  auto out = RgbaImage::create(w, h);
  const float strength = kStrengthPerSharpness * sharpness;
  detail::forRowStripes(h, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* s = image->row(y);
      const float* b = blurred.ptr<float>(y);
      std::uint8_t* d = out->row(y);
      for (int x = 0; x < w; ++x, s += 4, d += 4) {
        const float a = s[3];
        // Fully transparent pixels are copied as they are, since recovering straight colour would
        // divide by a zero alpha.
        if (s[3] == 0) {
          d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
          continue;
        }
        const float r = s[0] / a, g = s[1] / a, bl = s[2] / a;
        const float lum = kWeightRed * r + kWeightGreen * g + kWeightBlue * bl;
        const float weight = b[2 * x + 1];
        const float around = weight > 0.0f ? b[2 * x] / weight : lum;
        // Example: sharpness 2 gives strength 0.4; a pixel of luminance 0.5 amid luminance 0.4
        // gets add 0.04, so a straight red of 0.5 at alpha 128 becomes round(0.54 × 128) = 69.
        const float add = strength * (lum - around);
        d[0] = detail::premultiply(r + add, a);
        d[1] = detail::premultiply(g + add, a);
        d[2] = detail::premultiply(bl + add, a);
        d[3] = s[3];
      }
    }
  });
  return out;
}

}  // namespace fx
