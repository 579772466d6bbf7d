#include "DabRaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// The row loops are also built for AVX2, chosen at load time where the processor has it.
#if defined(CORVEL_MULTIVERSION) && defined(__x86_64__)
#define CORVEL_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define CORVEL_ROW_LOOP
#endif
#define CORVEL_INLINE inline __attribute__((always_inline))

namespace corvel {

static_assert(std::endian::native == std::endian::little, "pixels are unpacked as R in the low byte");

namespace {

constexpr int kBlock = 8;  // pixels per block; a fixed count lets the compiler vectorise it

// The columns of one row that can be covered, with a margin for float rounding, or false when
// none can be. Pixels outside it are never covered; pixels inside are tested one by one, so the
// margin only costs time, never changes a byte.
CORVEL_INLINE bool covered_span(const DabShape& d, float xc, float ysn, float ycs, int* lo,
                                int* hi) {
  const double sn = d.sn, cs = d.cs, q = d.q;
  const double q2 = q * q;
  // rr = (u² + v²) k with u = ysn + xx cs and v = (ycs - xx sn) q: a quadratic in xx.
  const double margin = 1.0 + 1e-4 + 4e-6 * q * (d.radius + 2.0) / d.radius;
  const double a = cs * cs + q2 * sn * sn;
  const double b = 2.0 * (double(ysn) * cs - q2 * double(ycs) * sn);
  const double c = double(ysn) * ysn + q2 * double(ycs) * ycs - margin / double(d.k);
  const double disc = b * b - 4.0 * a * c;
  if (!std::isfinite(disc) || !std::isfinite(a) || a <= 0.0) return true;  // keep the full row
  if (disc < 0.0) return false;
  const double root = std::sqrt(disc);
  const double xx0 = (-b - root) / (2.0 * a), xx1 = (-b + root) / (2.0 * a);
  // Pixel px has its centre at xx = px + 0.5 - xc.
  const double p0 = std::floor(xx0 + xc - 0.5) - 1.0, p1 = std::ceil(xx1 + xc - 0.5) + 1.0;
  if (p0 > *lo) *lo = int(std::min(p0, 64.0));
  if (p1 < *hi) *hi = int(std::max(p1, -1.0));
  return *lo <= *hi;
}

// Eight pixels at a time, in the compiler's vector types: every operation below is the plain
// per-pixel loop's own operation, done on eight lanes.
using v8f = float __attribute__((vector_size(32)));
using v8i = std::int32_t __attribute__((vector_size(32)));
using v8u = std::uint32_t __attribute__((vector_size(32)));

struct BlockCoverage {
  v8f rr;
  v8i covered;  // all ones where rr ≤ 1 within the tile window, else 0
};

CORVEL_INLINE v8u load_block(const unsigned char* pixels) {
  v8u p;
  std::memcpy(&p, pixels, sizeof p);
  return p;
}

CORVEL_INLINE void store_block(unsigned char* pixels, v8u p) { std::memcpy(pixels, &p, sizeof p); }

CORVEL_INLINE v8u select(v8i mask, v8u a, v8u b) {
  const v8u m = v8u(mask);
  return (a & m) | (b & ~m);
}

CORVEL_INLINE BlockCoverage cover_block(int bx, const TileWindow& w, float xc, float ysn,
                                        float ycs, const DabShape& d) {
  const v8i lane = {0, 1, 2, 3, 4, 5, 6, 7};
  const v8i col = lane + bx;
  // float(col) + 0.5f is exact; xx = that − xc, as for a single pixel.
  const v8f xx = (__builtin_convertvector(col, v8f) + 0.5f) - xc;
  const v8f u = ysn + xx * d.cs;
  const v8f v = (ycs - xx * d.sn) * d.q;
  BlockCoverage c;
  c.rr = (v * v + u * u) * d.k;
  c.covered = (c.rr <= 1.0f) & (col >= w.px0) & (col <= w.px1);
  return c;
}

// A hard dab blends every covered pixel alike: new = (K + Bd × old) / 256 per channel, with
// K = E × colour (E × 256 for alpha). When Bd ≥ 1 each channel's sum stays below 65536 and its
// result below 256, so the min(255, …) caps never act and red with blue, green with alpha, can
// share one 32-bit multiply. When Bd is 0 every covered pixel becomes one constant.
struct HardBlend {
  std::uint32_t bd;
  std::uint32_t k_rb, k_ga;  // (K_R | K_B << 16), (K_G | K_A << 16)
  std::uint32_t constant;    // the covered pixel when bd is 0
};

HardBlend hard_blend(const DabShape& d) {
  const std::uint32_t ad = std::uint32_t(256.0f * d.opaque);
  const std::uint32_t e = std::uint32_t(float(ad) * d.eraser_target_alpha);
  HardBlend h;
  h.bd = 256u - ad;
  h.k_rb = e * d.R | (e * d.B) << 16;
  h.k_ga = e * d.G | (e * 256u) << 16;
  const std::uint32_t r = std::min(255u, e * d.R / 256u), g = std::min(255u, e * d.G / 256u),
                      b = std::min(255u, e * d.B / 256u), a = std::min(255u, e);
  h.constant = r | g << 8 | b << 16 | a << 24;
  return h;
}

CORVEL_INLINE void hard_block(unsigned char* pixels, const BlockCoverage& c, const HardBlend& h) {
  const v8u p = load_block(pixels);
  const v8u rb = (((p & 0x00ff00ffu) * h.bd + h.k_rb) >> 8) & 0x00ff00ffu;
  const v8u ga = (((p >> 8) & 0x00ff00ffu) * h.bd + h.k_ga) & 0xff00ff00u;
  store_block(pixels, select(c.covered, rb | ga, p));
}

CORVEL_INLINE void constant_block(unsigned char* pixels, const BlockCoverage& c,
                                  std::uint32_t constant) {
  const v8u p = load_block(pixels);
  store_block(pixels, select(c.covered, v8u{} + constant, p));
}

CORVEL_INLINE v8u min255(v8u v) { return v < 255u ? v : v8u{} + 255u; }

// A soft dab's opacity changes from pixel to pixel: the blend of the plain loop, channel by
// channel, with an opacity of 0 (which leaves a pixel as it was) outside the dab.
CORVEL_INLINE void soft_block(unsigned char* pixels, const BlockCoverage& c, const DabShape& d,
                              float fall) {
  const v8f rr = c.rr;
  const v8f inner = rr + 1.0f - rr / d.hardness;
  const v8f outer = fall * (1.0f - rr);
  v8f opa = d.opaque * (rr < d.hardness ? inner : outer);
  opa = c.covered ? opa : v8f{};
  const v8u ad = v8u(__builtin_convertvector(256.0f * opa, v8i));
  const v8u bd = 256u - ad;
  const v8u e = v8u(__builtin_convertvector(
      __builtin_convertvector(v8i(ad), v8f) * d.eraser_target_alpha, v8i));
  const v8u p = load_block(pixels);
  const v8u r = p & 0xffu, g = (p >> 8) & 0xffu, b = (p >> 16) & 0xffu, a = p >> 24;
  const v8u na = min255(e + a * bd / 256u);
  const v8u nr = min255((e * d.R + bd * r) / 256u);
  const v8u ng = min255((e * d.G + bd * g) / 256u);
  const v8u nb = min255((e * d.B + bd * b) / 256u);
  store_block(pixels, nr | (ng << 8) | (nb << 16) | (na << 24));
}

// Calls block(row pixels of the block, its coverage) for every block of a row that can be covered.
template <class Block>
CORVEL_INLINE void for_each_block(unsigned char* tile, float xc, float yc, const DabShape& d,
                                  const TileWindow& w, Block block) {
  for (int py = w.py0; py <= w.py1; ++py) {
    const float yy = float(py) + 0.5f - yc;
    const float ysn = yy * d.sn, ycs = yy * d.cs;
    int lo = w.px0, hi = w.px1;
    if (!covered_span(d, xc, ysn, ycs, &lo, &hi)) continue;
    unsigned char* row = tile + py * TILE_SIZE * 4;
    for (int bx = lo & ~(kBlock - 1); bx <= hi; bx += kBlock) {
      block(row + bx * 4, cover_block(bx, w, xc, ysn, ycs, d));
    }
  }
}

CORVEL_ROW_LOOP void draw_hard(unsigned char* tile, float xc, float yc, const DabShape& d,
                               const TileWindow& w) {
  const HardBlend h = hard_blend(d);
  if (h.bd == 0) {
    for_each_block(tile, xc, yc, d, w, [&](unsigned char* p, const BlockCoverage& c) {
      constant_block(p, c, h.constant);
    });
  } else {
    for_each_block(tile, xc, yc, d, w,
                   [&](unsigned char* p, const BlockCoverage& c) { hard_block(p, c, h); });
  }
}

CORVEL_ROW_LOOP void draw_soft(unsigned char* tile, float xc, float yc, const DabShape& d,
                               const TileWindow& w) {
  // As the plain loop computes hardness / (1 - hardness) × (1 - rr), left to right.
  const float fall = d.hardness / (1.0f - d.hardness);
  for_each_block(tile, xc, yc, d, w,
                 [&](unsigned char* p, const BlockCoverage& c) { soft_block(p, c, d, fall); });
}

}  // namespace

TileWindow tile_window(float xc, float yc, float rf) {
  TileWindow w;
  w.py0 = std::max(0, int(std::floor(yc - rf)));
  w.py1 = std::min(TILE_SIZE - 1, int(std::ceil(yc + rf)));
  w.px0 = std::max(0, int(std::floor(xc - rf)));
  w.px1 = std::min(TILE_SIZE - 1, int(std::ceil(xc + rf)));
  return w;
}

void draw_dab_in_tile(unsigned char* tile, float xc, float yc, const DabShape& dab) {
  const TileWindow w = tile_window(xc, yc, dab.rf);
  if (w.px0 > w.px1 || w.py0 > w.py1) return;
  if (dab.hardness < 1.0f)
    draw_soft(tile, xc, yc, dab, w);
  else
    draw_hard(tile, xc, yc, dab, w);
}

}  // namespace corvel
