#pragma once
// The variable-radius background blur computed on the CPU, pixel by pixel as the GPU pass's
// shader does, in float32 throughout: the yardstick of the GPU pass in tests and benchmarks, not
// used by the plug-in.
//
// Inputs, all width × height, top row first: the background B (premultiplied RGBA), the radius
// map (one byte a pixel, b giving b × 256 / 255 pixels) and the cut-out C (RGBA, only alpha read).
// Every input is sampled bilinearly at normalised positions, texel centres at (i + 0.5) / size,
// clamped to the edge. The object keeps float copies of B and of C's alpha, not the callers'
// buffers; it is read-only after construction, so threads may share it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fx {

class VariableBlurReference {
 public:
  struct Inputs {
    const std::uint8_t* background = nullptr;
    std::size_t backgroundBytesPerRow = 0;
    const std::uint8_t* radius = nullptr;  // width bytes a row, packed
    const std::uint8_t* cutout = nullptr;
    std::size_t cutoutBytesPerRow = 0;
    int width = 0, height = 0;
  };
  explicit VariableBlurReference(const Inputs& inputs);

  // Output pixel (x, y), RGBA bytes rounded to nearest.
  std::array<std::uint8_t, 4> pixel(int x, int y) const;
  // Every pixel, rows packed; on OpenCV's threads, or on the calling thread alone.
  std::vector<std::uint8_t> render(bool parallel = true) const;

  // The samples per side of a widened disc, r' = min(floor(min(1/w, 1/h) × 1472 × 6), 127):
  // 8832 / the long side, capped where a GPU loop would end early.
  static float samplesPerSide(int width, int height);
  // Radius of a map byte at a pixel of luminance y (0.3 R + 0.6 G + 0.1 B), with the
  // highlight boost above 200 / 256.
  static float radius(std::uint8_t byte, float y);
  // The disc actually walked: above radius 6 it has r' samples a side spread s = r / r' apart.
  struct Disc {
    float radius;
    float step;
  };
  static Disc disc(float radius, int width, int height);

 private:
  // B's colour and C's alpha at (u, v), filtered together: one set of taps for the four.
  std::array<float, 4> sample(float u, float v) const;
  float sampleAlpha(float u, float v) const;

  int m_width, m_height;
  float m_texelWidth, m_texelHeight;
  std::vector<float> m_texels;            // B's red, green, blue and C's alpha, byte / 255
  std::vector<float> m_backgroundAlpha;   // byte / 255
  std::vector<std::uint8_t> m_radius;
};

}  // namespace fx
