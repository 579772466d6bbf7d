#pragma once
// Small premultiplied pictures for the foreground filter tests, and a packed reader of results.

#include <cstdint>
#include <memory>
#include <vector>

#include "RgbaImage.h"

namespace test {

// A picture's bytes, rows packed.
class Picture {
 public:
  explicit Picture(const fx::RgbaImage& image);
  static std::vector<std::uint8_t> bytes(const fx::RgbaImage& image);
  int width() const { return m_width; }
  int height() const { return m_height; }
  const std::uint8_t* at(int x, int y) const { return &m_bytes[(static_cast<std::size_t>(y) * m_width + x) * 4]; }

 private:
  int m_width, m_height;
  std::vector<std::uint8_t> m_bytes;
};

// Every pixel (grey, grey, grey, alpha) as bytes; grey must not exceed alpha.
std::shared_ptr<const fx::RgbaImage> flatPicture(int width, int height, std::uint8_t grey, std::uint8_t alpha);
// Opaque grey: low left of the middle column, high from it on.
std::shared_ptr<const fx::RgbaImage> stepPicture(int width, int height, std::uint8_t low, std::uint8_t high);
// Straight grey on transparent ground: a centred disc of the radius with a 6-pixel soft edge.
std::shared_ptr<const fx::RgbaImage> softDiscPicture(int width, int height, std::uint8_t grey, double radius);
// Random colours, opaque or (translucent) of random alpha 1-255, premultiplied.
std::shared_ptr<const fx::RgbaImage> noisePicture(int width, int height, unsigned seed, bool translucent = false);

// Mean of |a - b| over every channel value of two pictures of one size.
double meanAbsoluteDifference(const fx::RgbaImage& a, const fx::RgbaImage& b);

}  // namespace test
