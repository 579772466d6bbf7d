/*
 * Builds small RGBA test images through one generic helper, which hands each pixel's four bytes to
 * a per-picture lambda. It also reads images back into packed byte vectors for comparison. The
 * picture makers differ only in their lambda. The disc and noise makers scale colour by alpha, so
 * their output is premultiplied. The packed copy and the difference measure work on the same
 * row-by-row byte layout.
 */
#include "FxFixtures.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "BlurFixture.h"

namespace test {

namespace {

// Walks rows top to bottom and pixels left to right, passing the address of pixel x in row y at
// four bytes a pixel. Each row comes from row(y), so rows need not lie back to back.
template <typename PixelAt>
std::shared_ptr<const fx::RgbaImage> picture(int width, int height, PixelAt pixelAt) {
  auto image = fx::RgbaImage::create(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixelAt(x, y, image->row(y) + 4 * x);
  return image;
}

}  // namespace

Picture::Picture(const fx::RgbaImage& image) : m_width(image.width()), m_height(image.height()), m_bytes(bytes(image)) {}

std::vector<std::uint8_t> Picture::bytes(const fx::RgbaImage& image) {
  const std::size_t row = static_cast<std::size_t>(image.width()) * 4;
  std::vector<std::uint8_t> out(row * image.height());
  // One copy per row drops any padding between rows, so out holds height rows of exactly row bytes
  // each.
  for (int y = 0; y < image.height(); ++y) std::memcpy(&out[row * y], image.row(y), row);
  return out;
}

std::shared_ptr<const fx::RgbaImage> flatPicture(int width, int height, std::uint8_t grey, std::uint8_t alpha) {
  return picture(width, height, [&](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = grey, p[3] = alpha; });
}

std::shared_ptr<const fx::RgbaImage> stepPicture(int width, int height, std::uint8_t low, std::uint8_t high) {
  return picture(width, height, [&](int x, int, std::uint8_t* p) {
    // Columns with x < width / 2 get low. For example, width 5 gives columns 0 and 1 low and
    // columns 2 to 4 high, so the middle column is high.
    p[0] = p[1] = p[2] = x < width / 2 ? low : high;
    p[3] = 255;
  });
}

std::shared_ptr<const fx::RgbaImage> softDiscPicture(int width, int height, std::uint8_t grey, double radius) {
  return picture(width, height, [&](int x, int y, std::uint8_t* p) {
    const std::uint8_t a = discAlpha(width / 2.0, height / 2.0, radius, 6.0, x, y);
    // Premultiplies grey by alpha with rounding: grey 200 at alpha 128 gives (25600 + 127) / 255 =
    // 100.
    p[0] = p[1] = p[2] = static_cast<std::uint8_t>((grey * a + 127) / 255);
    p[3] = a;
  });
}

std::shared_ptr<const fx::RgbaImage> noisePicture(int width, int height, unsigned seed, bool translucent) {
  std::mt19937 rng(seed);
  // Alpha starts at 1, so a translucent pixel is never fully transparent.
  std::uniform_int_distribution<int> byte(0, 255), alpha(1, 255);
  return picture(width, height, [&](int, int, std::uint8_t* p) {
    const int a = translucent ? alpha(rng) : 255;
    // Alpha and the three channels are drawn in turn from the one generator, so a given seed
    // repeats the picture.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((byte(rng) * a + 127) / 255);
    p[3] = static_cast<std::uint8_t>(a);
  });
}

double meanAbsoluteDifference(const fx::RgbaImage& a, const fx::RgbaImage& b) {
  const std::vector<std::uint8_t> x = Picture::bytes(a), y = Picture::bytes(b);
  double sum = 0.0;
  // y is indexed by x's size, so b must be at least as large as a. Alpha bytes count as well as
  // colour.
  for (std::size_t i = 0; i < x.size(); ++i) sum += std::abs(int(x[i]) - int(y[i]));
  return sum / static_cast<double>(x.size());
}

}  // namespace test
