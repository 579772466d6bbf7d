/*
 * Recomputes the variable blur on the CPU pixel by pixel: the constructor turns the inputs into
 * float texels holding the background's colour with the cut-out's alpha, plus a separate plane of
 * background alpha; pixel samples these with bilinear, edge-clamped lookups over a disc sized from
 * the radius byte and the centre's luminance; render runs pixel over every row.
 */
#include "VariableBlurReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>

namespace fx {

namespace {

// The two indices and the blend fraction of a bilinear lookup along one axis.
struct Taps {
  int i0, i1;
  float f;
};

// Linear filtering's two texels and blend along one axis, clamped to the edge.
inline Taps taps(float u, int size) {
  // Example: size 4 and u = 0.3 give x = 0.7, so texels 0 and 1 with f = 0.7; u = 0.05 gives x =
  // -0.3, both indices clamp to 0 and the edge value repeats.
  const float x = u * static_cast<float>(size) - 0.5f;
  const float fl = std::floor(x);
  const int i = static_cast<int>(fl);
  return {std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), x - fl};
}

inline std::uint8_t toByte(float v) {
  // Rounds half up, then clamps, so values outside 0..1 become 0 or 255.
  const float b = std::floor(v * 255.0f + 0.5f);
  return static_cast<std::uint8_t>(std::clamp(b, 0.0f, 255.0f));
}

}  // namespace

VariableBlurReference::VariableBlurReference(const Inputs& in)
    : m_width(in.width),
      m_height(in.height),
      m_texelWidth(1.0f / static_cast<float>(in.width)),
      m_texelHeight(1.0f / static_cast<float>(in.height)) {
  const std::size_t pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  m_texels.resize(pixels * 4);
  m_backgroundAlpha.resize(pixels);
  m_radius.assign(in.radius, in.radius + pixels);
  for (int y = 0; y < m_height; ++y) {
    const std::uint8_t* b = in.background + static_cast<std::size_t>(y) * in.backgroundBytesPerRow;
    const std::uint8_t* c = in.cutout + static_cast<std::size_t>(y) * in.cutoutBytesPerRow;
    const std::size_t first = static_cast<std::size_t>(y) * m_width;
    for (int x = 0; x < m_width; ++x) {
      float* t = &m_texels[(first + x) * 4];
      t[0] = b[4 * x] / 255.0f;
      t[1] = b[4 * x + 1] / 255.0f;
      t[2] = b[4 * x + 2] / 255.0f;
      t[3] = c[4 * x + 3] / 255.0f;
      m_backgroundAlpha[first + x] = b[4 * x + 3] / 255.0f;
    }
  }
}

float VariableBlurReference::samplesPerSide(int width, int height) {
  const float texel = std::min(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
  // Example: 1000 × 800 gives texel 0.001 and floor(8.832) = 8 samples each side; the count never
  // exceeds 127.
  return std::min(std::floor(texel * 1472.0f * 6.0f), 127.0f);
}

float VariableBlurReference::radius(std::uint8_t byte, float y) {
  float r = byte / 255.0f * 256.0f;
  // Only luminance above 200/256 enlarges the radius: byte 100 gives 100.39, and luminance 0.9
  // adds (0.9 − 0.78125) × 256 / 100 = 0.304 of that, for about 130.9.
  if (y > 200.0f / 256.0f) r = r + (y - 200.0f / 256.0f) * 256.0f * r / 100.0f;
  return r;
}

VariableBlurReference::Disc VariableBlurReference::disc(float r, int width, int height) {
  // Up to 6, every texel in the disc is sampled; beyond, the disc keeps a fixed sample count and
  // spreads it out, so r = 40 with 8 per side gives a disc of radius 8 with steps of 5 texels.
  if (r <= 6.0f) return {r, 1.0f};
  const float perSide = samplesPerSide(width, height);
  return {perSide, r / perSide};
}

std::array<float, 4> VariableBlurReference::sample(float u, float v) const {
  const Taps tx = taps(u, m_width), ty = taps(v, m_height);
  const float* r0 = &m_texels[static_cast<std::size_t>(ty.i0) * m_width * 4];
  const float* r1 = &m_texels[static_cast<std::size_t>(ty.i1) * m_width * 4];
  std::array<float, 4> out;
  for (int c = 0; c < 4; ++c) {
    const float top = r0[tx.i0 * 4 + c] * (1.0f - tx.f) + r0[tx.i1 * 4 + c] * tx.f;
    const float bottom = r1[tx.i0 * 4 + c] * (1.0f - tx.f) + r1[tx.i1 * 4 + c] * tx.f;
    out[c] = top * (1.0f - ty.f) + bottom * ty.f;
  }
  return out;
}

float VariableBlurReference::sampleAlpha(float u, float v) const {
  const Taps tx = taps(u, m_width), ty = taps(v, m_height);
  const float* r0 = &m_backgroundAlpha[static_cast<std::size_t>(ty.i0) * m_width];
  const float* r1 = &m_backgroundAlpha[static_cast<std::size_t>(ty.i1) * m_width];
  const float top = r0[tx.i0] * (1.0f - tx.f) + r0[tx.i1] * tx.f;
  const float bottom = r1[tx.i0] * (1.0f - tx.f) + r1[tx.i1] * tx.f;
  return top * (1.0f - ty.f) + bottom * ty.f;
}

std::array<std::uint8_t, 4> VariableBlurReference::pixel(int x, int y) const {
  const float pu = (static_cast<float>(x) + 0.5f) / static_cast<float>(m_width);
  const float pv = (static_cast<float>(y) + 0.5f) / static_cast<float>(m_height);
  const std::array<float, 4> centre = sample(pu, pv);  // B's colour and C's alpha at p
  // The output alpha is always the background's, never the cut-out's.
  const std::uint8_t alpha = toByte(sampleAlpha(pu, pv));
  const auto bytes = [&](float r, float g, float b) {
    return std::array<std::uint8_t, 4>{toByte(r), toByte(g), toByte(b), alpha};
  };
  const std::uint8_t byte = m_radius[static_cast<std::size_t>(y) * m_width + x];
  // A zero radius samples only p itself: the shader takes B at p at once.
  if (byte == 0) return bytes(centre[0], centre[1], centre[2]);

  const float luminance = 0.3f * centre[0] + 0.6f * centre[1] + 0.1f * centre[2];
  const float boosted = radius(byte, luminance);
  // A centre inside the subject (cut-out alpha above 0.999) keeps its own colour.
  if (centre[3] > 0.999f) return bytes(centre[0], centre[1], centre[2]);

  const Disc d = disc(boosted, m_width, m_height);
  const float r = d.radius, s = d.step;
  // The grid has (2r + 1)² cells, r not necessarily whole; cells outside the circle of radius r
  // are skipped, so r = 1 samples 5 of 9.
  const float n = 2.0f * r + 1.0f;
  const float nn = n * n;
  float sum[3] = {0.0f, 0.0f, 0.0f};
  float weight = 0.0f;
  int count = 0;
  for (float k = 0.0f; k < nn; k += 1.0f) {
    const float row = std::floor(k / n);
    const float col = k - row * n;
    const float dx = col - r, dy = row - r;
    if (dx * dx + dy * dy > r * r) continue;
    const std::array<float, 4> q = sample(pu + m_texelWidth * dx * s, pv + m_texelHeight * dy * s);
    // Samples weigh by how far they lie outside the subject: a cut-out alpha of 1 adds nothing.
    const float w = 1.0f - q[3];
    sum[0] += w * q[0];
    sum[1] += w * q[1];
    sum[2] += w * q[2];
    weight += w;
    ++count;
  }
  // No sample, or every sample inside the subject: nothing of the background to average.
  if (count == 0 || weight < 1e-6f) return bytes(centre[0], centre[1], centre[2]);
  return bytes(sum[0] / weight, sum[1] / weight, sum[2] / weight);
}

std::vector<std::uint8_t> VariableBlurReference::render(bool parallel) const {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(m_width) * m_height * 4);
  const auto rows = [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y)
      for (int x = 0; x < m_width; ++x) {
        const std::array<std::uint8_t, 4> p = pixel(x, y);
        std::memcpy(&out[(static_cast<std::size_t>(y) * m_width + x) * 4], p.data(), 4);
      }
  };
  // Each call of the row body writes only its own rows of out, so parallel and serial runs give
  // the same bytes; OpenCV may split the work into as many stripes as there are rows.
  if (parallel)
    cv::parallel_for_(cv::Range(0, m_height), rows, m_height);
  else
    rows(cv::Range(0, m_height));
  return out;
}

}  // namespace fx
