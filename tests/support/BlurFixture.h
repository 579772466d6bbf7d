#pragma once
// Inputs of the variable-radius background blur for its tests and benchmarks: an opaque photo,
// a radius map and a matted disc subject, all width × height, top row first, rows packed. Not
// mirror-symmetric in either direction, so a flipped input shows.

#include <cstdint>
#include <vector>

namespace test {

struct BlurFixture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> background;  // RGBA, opaque
  std::vector<std::uint8_t> radius;      // one byte a pixel
  std::vector<std::uint8_t> cutout;      // RGBA, premultiplied: the photo times the matte
  std::size_t rgbaBytesPerRow() const { return static_cast<std::size_t>(width) * 4; }
};

// Noise with a bright patch (a highlight boost) off the upper left; random radius bytes 0-6 with
// a band of 7-14 across the lower third; a disc off centre with a 4-pixel soft edge.
BlurFixture makeNoiseBlurFixture(int width, int height, unsigned seed = 1);

// The benchmark photo: two-colour checks with noise, a bright band over the top quarter; radius
// byte 12 around a centred disc subject (byte 0 inside) with an 8-pixel soft edge.
BlurFixture makeBenchBlurFixture(int width, int height);

// The alpha of a soft-edged disc at (x, y): 255 inside, 0 outside, a linear ramp `edge` pixels
// wide centred on the radius.
std::uint8_t discAlpha(double cx, double cy, double radius, double edge, int x, int y);

// cutout = background × alpha for each pixel's alpha byte, rounded as the matting does.
void premultiplyInto(BlurFixture& fixture, const std::vector<std::uint8_t>& alpha);

}  // namespace test
