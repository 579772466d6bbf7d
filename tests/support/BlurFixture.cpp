/*
 * Builds synthetic pictures for blur tests and benchmarks. Each picture has an RGBA background,
 * one blur-radius byte per pixel, and a cutout holding the background premultiplied by a soft
 * disc's alpha. sized allocates the buffers. The makers then fill the background and radii,
 * compute the disc alpha with discAlpha, and call premultiplyInto last, because it reads the
 * finished background.
 */
#include "BlurFixture.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace test {

namespace {

// Sizes are multiplied in size_t. The background starts opaque white (255 in all four channels),
// and the radii and cutout start at zero.
BlurFixture sized(int width, int height) {
  BlurFixture f;
  f.width = width;
  f.height = height;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  f.background.assign(pixels * 4, 255);
  f.radius.assign(pixels, 0);
  f.cutout.assign(pixels * 4, 0);
  return f;
}

}  // namespace

// The alpha ramps linearly over `edge` pixels centred on the circle, measured from the pixel
// centre. With radius 10 and edge 4: d = 10 gives 0.5 (128), d = 9 gives 0.75 (191), d ≤ 8 gives
// 255 and d ≥ 12 gives 0.
std::uint8_t discAlpha(double cx, double cy, double radius, double edge, int x, int y) {
  const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
  const double a = std::clamp((radius - d) / edge + 0.5, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::lround(a * 255.0));
}

// Each colour is multiplied by alpha/255, and the +127 rounds the quotient to the nearest value:
// 200 at alpha 128 gives 25727/255 = 100. The background's own alpha is not read, and `alpha` must
// hold width·height entries.
void premultiplyInto(BlurFixture& f, const std::vector<std::uint8_t>& alpha) {
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    for (int c = 0; c < 3; ++c) f.cutout[4 * i + c] = static_cast<std::uint8_t>((f.background[4 * i + c] * alpha[i] + 127) / 255);
    f.cutout[4 * i + 3] = alpha[i];
  }
}

BlurFixture makeNoiseBlurFixture(int width, int height, unsigned seed) {
  BlurFixture f = sized(width, height);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(0, 160), small(0, 6), band(7, 14);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &f.background[(static_cast<std::size_t>(y) * width + x) * 4];
      const bool bright = x >= width / 8 && x < width / 3 && y >= height / 10 && y < height / 3;
      // Inside the bright rectangle the values are 215..255, since 160/4 = 40 keeps them within a
      // byte. Elsewhere they are 0..160 plus 20 per channel index. Each pixel draws its three
      // colours and then its radius, so the same seed always gives the same picture.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(bright ? 215 + noise(rng) / 4 : noise(rng) + 20 * c);
      const bool inBand = y >= 2 * height / 3 && y < 2 * height / 3 + height / 6;
      // Rows from 2h/3 for h/6 rows get radii of 7..14, and all other pixels get 0..6.
      f.radius[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(inBand ? band(rng) : small(rng));
    }
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      alpha[static_cast<std::size_t>(y) * width + x] = discAlpha(0.6 * width, 0.45 * height, 0.2 * height, 4.0, x, y);
  premultiplyInto(f, alpha);
  return f;
}

// The fixed seed 7 makes the picture repeatable. The top quarter is sky and the rest is an 8-pixel
// checkerboard, both with Gaussian noise clamped to 0..255. The disc is centred with radius h/4
// and a soft edge of 8.
BlurFixture makeBenchBlurFixture(int width, int height) {
  BlurFixture f = sized(width, height);
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 10.0f);
  const double cx = width / 2.0, cy = height / 2.0, r = height / 4.0;
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      const bool sky = y < height / 4;
      const bool check = ((x / 8) + (y / 8)) % 2 == 0;
      const int base[3] = {sky ? 235 : (check ? 60 : 150), sky ? 238 : (check ? 110 : 90), sky ? 245 : (check ? 40 : 170)};
      for (int c = 0; c < 3; ++c)
        f.background[4 * i + c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(rng), 0.0f, 255.0f));
      alpha[i] = discAlpha(cx, cy, r, 8.0, x, y);
      // The radius switches sharply at the circle while the alpha fades over the edge, so the
      // pixels just outside r get radius 12 but still keep some alpha.
      f.radius[i] = std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r ? 0 : 12;
    }
  premultiplyInto(f, alpha);
  return f;
}

}  // namespace test
