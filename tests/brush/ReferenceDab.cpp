/*
 * Rasterises one dab into a single 64x64 tile of 4-byte pixels, one pixel at a time. It clamps
 * opacity, hardness and eraser target to 0..1 and tests each pixel centre against a rotated
 * ellipse. Inside the ellipse it blends colour and alpha with 8-bit fixed-point arithmetic, with
 * alpha scaling the colour terms the same way. Only the part of the dab inside tile (tx, ty) is
 * written; pixels of other tiles are ignored.
 */
#include "ReferenceDab.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brushtest {

void reference_draw_dab_in_tile(unsigned char* tile, int tx, int ty, float x, float y,
                                float radius, float r, float g, float b, float opaque,
                                float hardness, float eraser_target_alpha, float ratio,
                                float angle) {
  eraser_target_alpha = std::clamp(eraser_target_alpha, 0.0f, 1.0f);
  opaque = std::clamp(opaque, 0.0f, 1.0f);
  hardness = std::clamp(hardness, 0.0f, 1.0f);
  // Colours are scaled by 256, so 1.0 becomes 256. With full opacity e = 256 and (256 × 256) / 256
  // = 256, which the min below caps to 255.
  const std::uint32_t R = std::uint32_t(r * 256), G = std::uint32_t(g * 256),
                      B = std::uint32_t(b * 256);
  // This is checked after clamping, so a negative opacity or hardness also draws nothing, as does
  // a radius under 0.1.
  if (opaque == 0.0f || radius < 0.1f || hardness == 0.0f) return;
  // The scan box reaches one pixel beyond the radius on each side.
  const float rf = radius + 1.0f;
  // Degrees to radians: angle / 360 × 2π.
  const float a = float((angle / 360.0f * 2.0f) * 3.14159265358979323846);
  const float sn = std::sin(a), cs = std::cos(a);
  // A ratio below 1 counts as 1, so the ratio only ever shortens the ellipse's v axis.
  const float q = std::max(1.0f, ratio);
  const float k = 1.0f / (radius * radius);

  const float xc = x - float(64 * tx), yc = y - float(64 * ty);
  // The box is clipped to rows and columns 0..63 of this tile.
  const int py0 = std::max(0, int(std::floor(yc - rf))), py1 = std::min(63, int(std::ceil(yc + rf)));
  const int px0 = std::max(0, int(std::floor(xc - rf))), px1 = std::min(63, int(std::ceil(xc + rf)));
  for (int py = py0; py <= py1; ++py) {
    for (int px = px0; px <= px1; ++px) {
      // Distances are measured from pixel centres (+0.5), computed in double and then narrowed to
      // float.
      const float yy = float(py + 0.5 - double(yc));
      const float xx = float(px + 0.5 - double(xc));
      const float u = yy * sn + xx * cs;
      const float v = (yy * cs - xx * sn) * q;
      // rr is the squared distance normalised to 1 at the rim. For example, with radius 8 and
      // ratio 4, a point 2 px along v gives v = 8 and rr = 1.
      const float rr = (v * v + u * u) * k;
      if (rr > 1.0f) continue;
      float opa = opaque;
      if (hardness < 1.0f) {
        // Opacity falls linearly from 1 at the centre to hardness at rr = hardness, then linearly
        // to 0 at the rim; both branches give hardness at rr = hardness.
        if (rr < hardness)
          opa *= rr + 1.0f - rr / hardness;
        else
          opa *= hardness / (1.0f - hardness) * (1.0f - rr);
      }
      // For example, opa 0.5 gives ad = 128 and bd = 128. An empty pixel's alpha becomes 128, and
      // a second dab gives 128 + 128 × 128 / 256 = 192.
      const std::uint32_t ad = std::uint32_t(256 * opa);
      const std::uint32_t bd = 256 - ad;
      // The eraser target scales only the new paint. With opaque 1 and target 0, e = 0 and bd = 0,
      // which clears the pixel.
      const std::uint32_t e = std::uint32_t(ad * eraser_target_alpha);
      unsigned char* p = tile + 4 * (px + 64 * py);
      p[3] = std::uint8_t(std::min(255u, e + p[3] * bd / 256));
      p[0] = std::uint8_t(std::min(255u, (e * R + bd * p[0]) / 256));
      p[1] = std::uint8_t(std::min(255u, (e * G + bd * p[1]) / 256));
      p[2] = std::uint8_t(std::min(255u, (e * B + bd * p[2]) / 256));
    }
  }
}

}  // namespace brushtest
