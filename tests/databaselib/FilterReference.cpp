/*
 * Computes on the CPU, in double precision, what each image filter should produce for a
 * premultiplied RGBA image. Apply takes one of two paths for each record. When colourFunction
 * returns a function, Apply runs it on the unpremultiplied texel and premultiplies the result
 * again. When it returns null, movedCoordinate gives a shifted texture coordinate, which is
 * sampled bilinearly through sample. Parameters are looked up by name in the record's vectorParam
 * list through param and colour, and the first parameter always scales the output as an opacity.
 */
#include "FilterReference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace reference {

namespace {

using Vec3 = std::array<double, 3>;
// Channels in 0..1 as texel divides the bytes; the colour channels stay premultiplied.
struct Rgba {
  double r, g, b, a;
};

// Luminance weights used by several filters; they sum to 1, so a grey input keeps its level.
constexpr Vec3 kLuma = {0.2126, 0.7152, 0.0722};

double dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// The channel index is passed so per-channel parameters such as levels or RGB can be indexed.
Vec3 map3(const Vec3& c, const std::function<double(double, int)>& f) {
  return {f(c[0], 0), f(c[1], 1), f(c[2], 2)};
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Clamps, then rounds to nearest: 0.5 gives 127.5, which lround makes 128.
uint8_t toByte(double v) { return uint8_t(std::lround(clamp01(v) * 255.0)); }

// Coordinates are clamped to the edge, so neighbours outside the image repeat the border texel;
// rows are stored one after another, 4 bytes per pixel.
Rgba texel(const Image& img, int x, int y) {
  x = std::clamp(x, 0, img.width - 1);
  y = std::clamp(y, 0, img.height - 1);
  const uint8_t* p = &img.pixels[(size_t(y) * img.width + x) * 4];
  return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

// GL_LINEAR with clamping to the edge.
Rgba sample(const Image& img, double s, double t) {
  // Texel centres lie at (i + 0.5) / width, so subtracting 0.5 makes fx a whole number exactly at
  // a centre: with width 128 and s = 0.5/128, fx is 0, wx is 0 and only texel 0 contributes.
  const double fx = s * img.width - 0.5;
  const double fy = t * img.height - 0.5;
  const int x0 = int(std::floor(fx));
  const int y0 = int(std::floor(fy));
  const double wx = fx - x0;
  const double wy = fy - y0;
  // Near the left or top edge x0 or y0 can be -1; texel clamps these.
  const Rgba a = texel(img, x0, y0), b = texel(img, x0 + 1, y0);
  const Rgba c = texel(img, x0, y0 + 1), d = texel(img, x0 + 1, y0 + 1);
  // Interpolates the premultiplied values, as sampling a premultiplied texture does.
  auto lerp2 = [&](double pa, double pb, double pc, double pd) {
    return (pa * (1 - wx) + pb * wx) * (1 - wy) + (pc * (1 - wx) + pd * wx) * wy;
  };
  return {lerp2(a.r, b.r, c.r, d.r), lerp2(a.g, b.g, c.g, d.g), lerp2(a.b, b.b, c.b, d.b),
          lerp2(a.a, b.a, c.a, d.a)};
}

Vec3 unpremultiply(const Rgba& p) {
  // Zero alpha would divide by zero; black is returned, and Apply multiplies it by that zero alpha
  // anyway.
  if (p.a <= 0) return {0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a};
}

// Takes the first parameter with a matching name and reads its float field whatever its type; a
// missing name gives 0.
float param(const _structAlgorithmItem& r, const char* name) {
  for (const UNI_VARIABLE& p : r.vectorParam) {
    if (GetUniName(p) == name) return p.value.fValue;
  }
  return 0;
}

// The low byte is red, the next green, the third blue: 0x102030 gives (0x30, 0x20, 0x10) / 255. A
// missing name gives black.
Vec3 colour(const _structAlgorithmItem& r, const char* name) {
  for (const UNI_VARIABLE& p : r.vectorParam) {
    if (GetUniName(p) == name) {
      const uint32_t v = p.value.uValue;
      return {(v & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, ((v >> 16) & 0xFF) / 255.0};
    }
  }
  return {0, 0, 0};
}

// c′ from c (straight colour) at texture coordinate (s, t); null for the algorithms that move
// the sample instead.
using ColourFn = std::function<Vec3(const Vec3& c, double s, double t, const Image& in)>;

// Parameters are read once here and captured by value, so the returned function does not refer to
// the record. Algorithms without a case get null, which sends Apply down the sampling path.
ColourFn colourFunction(const _structAlgorithmItem& r) {
  switch (r.nAlgorithm) {
    case kImageAlgorithmNegative:
      return [](const Vec3& c, double, double, const Image&) {
        return map3(c, [](double v, int) { return 1 - v; });
      };
    case kImageAlgorithmGrayscale:
      return [](const Vec3& c, double, double, const Image&) {
        const double l = dot(c, kLuma);
        return Vec3{l, l, l};
      };
    case kImageAlgorithmBrightness: {
      const double b = param(r, "brightness");
      return [b](const Vec3& c, double, double, const Image&) {
        return map3(c, [b](double v, int) { return v + b; });
      };
    }
    case kImageAlgorithmContrast: {
      const double k = param(r, "contrast");
      return [k](const Vec3& c, double, double, const Image&) {
        return map3(c, [k](double v, int) { return (v - 0.5) * k + 0.5; });
      };
    }
    case kImageAlgorithmExposure: {
      // Exposure counts in powers of two: 1 doubles each channel, -1 halves it.
      const double k = std::exp2(param(r, "exposure"));
      return [k](const Vec3& c, double, double, const Image&) {
        return map3(c, [k](double v, int) { return v * k; });
      };
    }
    case kImageAlgorithmGamma: {
      const double g = param(r, "gamma");
      return [g](const Vec3& c, double, double, const Image&) {
        return map3(c, [g](double v, int) { return std::pow(v, g); });
      };
    }
    case kImageAlgorithmHighlightShadow: {
      const double sh = param(r, "shadows"), hi = param(r, "highlights");
      return [sh, hi](const Vec3& c, double, double, const Image&) {
        const double l = dot(c, kLuma);
        // The shadow term is weighted by (1 - l)² and so lifts dark pixels; the highlight term is
        // weighted by l² and acts only when hi differs from 1. With sh = 0 and hi = 1, lt equals
        // l.
        const double lt = l + 0.5 * sh * (1 - l) * (1 - l) + 0.5 * (hi - 1) * l * l;
        // Zero luminance cannot be scaled by lt / l, so a grey of level lt is returned instead.
        if (l <= 0) return Vec3{lt, lt, lt};
        // Each channel is scaled by the same ratio, which keeps the ratios between the channels.
        return map3(c, [&](double v, int) { return v * lt / l; });
      };
    }
    case kImageAlgorithmHue: {
      const double h = param(r, "hueAdjust");
      return [h](const Vec3& c, double, double, const Image&) {
        const double y = dot(c, {0.299, 0.587, 0.114});
        const double i = dot(c, {0.596, -0.274, -0.322});
        const double q = dot(c, {0.211, -0.523, 0.312});
        const Vec3 yiq = {y, i * std::cos(h) - q * std::sin(h), i * std::sin(h) + q * std::cos(h)};
        // The exact inverse of the matrix above.
        return Vec3{dot(yiq, {1, 0.956170685, 0.621432566}), dot(yiq, {1, -0.272688602, -0.646813237}),
                    dot(yiq, {1, -1.103744082, 1.700623095})};
      };
    }
    case kImageAlgorithmHaze: {
      const double dist = param(r, "distance"), slope = param(r, "slope");
      return [dist, slope](const Vec3& c, double, double t, const Image&) {
        // The haze amount grows linearly with t. The divisor is floored at 0.001 so that d ≥ 1
        // neither divides by zero nor flips the sign.
        const double d = dist + slope * t;
        return map3(c, [d](double v, int) { return (v - d) / std::max(1 - d, 0.001); });
      };
    }
    case kImageAlgorithmLevels: {
      const Vec3 lo = colour(r, "min"), mid = colour(r, "mid"), hi = colour(r, "max");
      const Vec3 outLo = colour(r, "minOutput"), outHi = colour(r, "maxOutput");
      return [=](const Vec3& c, double, double, const Image&) {
        return map3(c, [&](double v, int k) {
          // The range is floored at 0.001, and m is kept inside (0.001, 0.999) so that log(m) is
          // finite and nonzero. The exponent maps x = m to 0.5: mid 0.5 gives exponent 1, a
          // straight line.
          const double range = std::max(hi[k] - lo[k], 0.001);
          const double x = clamp01((v - lo[k]) / range);
          const double m = std::clamp((mid[k] - lo[k]) / range, 0.001, 0.999);
          return outLo[k] + (outHi[k] - outLo[k]) * std::pow(x, std::log(0.5) / std::log(m));
        });
      };
    }
    case kImageAlgorithmMonoChrome: {
      const double intensity = param(r, "intensity");
      const Vec3 f = colour(r, "filterColor");
      return [=](const Vec3& c, double, double, const Image&) {
        const double l = dot(c, kLuma);
        return map3(c, [&](double v, int k) {
          // Below half luminance this scales by the filter colour, above it works on the inverted
          // values. At l = 0.5 both branches give f[k], so the blend is continuous; intensity
          // mixes the result with the input.
          const double o = l < 0.5 ? 2 * l * f[k] : 1 - 2 * (1 - l) * (1 - f[k]);
          return v + (o - v) * intensity;
        });
      };
    }
    case kImageAlgorithmRGB: {
      const Vec3 k = {param(r, "red"), param(r, "green"), param(r, "blue")};
      return [k](const Vec3& c, double, double, const Image&) {
        return map3(c, [&](double v, int i) { return v * k[i]; });
      };
    }
    case kImageAlgorithmSaturation: {
      const double sat = param(r, "saturation");
      return [sat](const Vec3& c, double, double, const Image&) {
        const double l = dot(c, kLuma);
        // Scales each channel's distance from the luminance by 2·sat, so sat = 0.5 leaves the
        // colour unchanged.
        return map3(c, [&](double v, int) { return l + (v - l) * 2 * sat; });
      };
    }
    case kImageAlgorithmWhiteBalance: {
      const double temp = param(r, "temperature"), tint = param(r, "tint");
      // Maps temperature onto k: 5000 gives 0, 8000 gives 1 and 1000 gives -1. Red rises and blue
      // falls with k, and tint lowers green.
      const double k = temp > 5000 ? (temp - 5000) / 3000 : (temp - 5000) / 4000;
      const Vec3 m = {1 + 0.25 * k, 1 - 0.25 * tint, 1 - 0.25 * k};
      return [m](const Vec3& c, double, double, const Image&) {
        return map3(c, [&](double v, int i) { return v * m[i]; });
      };
    }
    case kImageAlgorithmCrossHatch: {
      const double sp = param(r, "crossHatchSpacing"), lw = param(r, "lineWidth");
      return [sp, lw](const Vec3& c, double s, double t, const Image&) {
        const double l = dot(c, kLuma);
        // True when v modulo sp is under lw, that is, on a line of width lw repeating every sp.
        // Darker pixels switch on more of the four line families.
        auto on = [&](double v) { return v - sp * std::floor(v / sp) < lw; };
        const bool ink = (l < 0.99 && on(s + t)) || (l < 0.75 && on(s - t)) ||
                         (l < 0.5 && on(s + t - sp / 2)) || (l < 0.3 && on(s - t - sp / 2));
        const double v = ink ? 0 : 1;
        return Vec3{v, v, v};
      };
    }
    case kImageAlgorithmHalfTone: {
      const double w = 0.05 * param(r, "fractionalWidthOfPixel");
      const double h = w * param(r, "aspectRatio");
      const double dotScaling = param(r, "dotScaling");
      return [=](const Vec3& c, double s, double t, const Image& in) {
        // A zero cell size would divide by zero below, so the colour passes through unchanged.
        if (w == 0 || h == 0) return c;
        // (cs, ct) is the centre of the w × h cell that holds (s, t).
        const double cs = (std::floor(s / w) + 0.5) * w;
        const double ct = (std::floor(t / h) + 0.5) * h;
        // The dot's size comes from the bilinear input at the cell centre, unpremultiplied, not
        // from this pixel.
        const double l = clamp01(dot(unpremultiply(sample(in, cs, ct)), kLuma));
        // White gives a radius of 0, an all-white cell; black gives the largest radius, dotScaling
        // · w · 0.7071.
        const double radius = dotScaling * w * 0.7071 * std::sqrt(1 - l);
        const double v = std::hypot(s - cs, t - ct) < radius ? 0 : 1;
        return Vec3{v, v, v};
      };
    }
    default:
      return nullptr;
  }
}

// Where the moving algorithms sample for the fragment at (s, t).
std::array<double, 2> movedCoordinate(const _structAlgorithmItem& r, double s, double t) {
  // Only fragments within 0.25 of the centre snap to the centres of a 32 × 32 grid: s = 0.51 gives
  // floor(16.32) = 16 and so 16.5 / 32 = 0.515625.
  if (r.nAlgorithm == kImageAlgorithmPixellatePosition) {
    if (std::hypot(s - 0.5, t - 0.5) < 0.25) {
      return {(std::floor(s * 32) + 0.5) / 32, (std::floor(t * 32) + 0.5) / 32};
    }
    return {s, t};
  }
  if (r.nAlgorithm == kImageAlgorithmBulgeDistortion) {
    const double aspect = param(r, "aspectRatio"), radius = param(r, "radius");
    const double scale = param(r, "scale");
    // Vertical distance is scaled by the aspect ratio before it is compared with the radius.
    const double d = std::hypot(s - 0.5, (t - 0.5) * aspect);
    if (d < radius) {
      // k is 1 - scale at the centre and 1 at the radius, so the mapping is continuous at the
      // edge; squaring it pulls samples towards the centre by k².
      const double k = 1 - scale * (radius - d) / radius;
      return {0.5 + (s - 0.5) * k * k, 0.5 + (t - 0.5) * k * k};
    }
    return {s, t};
  }
  return {s, t};  // the opacity filter
}

}  // namespace

Image MakeFixture() {
  // 128 × 128 pixels at 4 bytes each, zero-filled before the loop.
  Image img{128, 128, std::vector<uint8_t>(128 * 128 * 4)};
  const int alphas[] = {0, 64, 128, 255};
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // Hue runs from 0 to 6 across the width; the three clamped ramps give the fully saturated
      // colour.
      const double hue = x / 128.0 * 6;
      const Vec3 pure = {clamp01(std::abs(hue - 3) - 1), clamp01(2 - std::abs(hue - 2)),
                         clamp01(2 - std::abs(hue - 4))};
      const double grey = y / 127.0;
      // Bands of 8 rows cycle through the four alphas, so rows 0–7 are fully transparent.
      const int alpha = alphas[(y / 8) % 4];
      uint8_t* p = &img.pixels[(size_t(y) * img.width + x) * 4];
      for (int k = 0; k < 3; ++k) {
        // The straight value averages the pure hue and the grey. Premultiplying rounds half up:
        // straight 255 with alpha 128 gives (32640 + 127) / 255, which integer division makes 128.
        const int straight = int(std::lround((pure[k] + grey) * 0.5 * 255));
        p[k] = uint8_t((straight * alpha + 127) / 255);
      }
      p[3] = uint8_t(alpha);
    }
  }
  return img;
}

Image Apply(const _structAlgorithmItem& record, const Image& in) {
  // Same size as the input, zero-filled.
  Image out{in.width, in.height, std::vector<uint8_t>(in.pixels.size())};
  // The record's first parameter is taken as the opacity and scales every output channel.
  const double opacity = record.vectorParam[0].value.fValue;
  const ColourFn f = colourFunction(record);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      // Pixel-centre coordinates, matching what a 1:1 draw passes to the fragment stage.
      const double s = (x + 0.5) / in.width, t = (y + 0.5) / in.height;
      uint8_t* o = &out.pixels[(size_t(y) * in.width + x) * 4];
      if (f) {
        const Rgba p = texel(in, x, y);
        const Vec3 c = f(unpremultiply(p), s, t, in);
        // The colour is clamped before it is premultiplied again by source alpha times opacity.
        for (int k = 0; k < 3; ++k) o[k] = toByte(clamp01(c[k]) * p.a * opacity);
        o[3] = toByte(p.a * opacity);
      } else {
        const auto [ms, mt] = movedCoordinate(record, s, t);
        // The moving filters only scale by opacity, so the premultiplied sample is used as it is.
        const Rgba p = sample(in, ms, mt);
        const double v[] = {p.r, p.g, p.b, p.a};
        for (int k = 0; k < 4; ++k) o[k] = toByte(v[k] * opacity);
      }
    }
  }
  return out;
}

}  // namespace reference
