/*
 * A dab is drawn only between begin_atomic and end_atomic. Its parameters are clamped into a
 * DabShape, each tile its bounding square touches is requested writable, and the dab is rasterised
 * into it. Writable requests enter both dirty maps. get_color reads tiles read-only and averages a
 * circle with weights 1 - rr.
 */
#include "TiledSurface.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Corvelapi.h"
#include "DabRaster.h"

namespace corvel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kChannelUnit = 256.0f;

// NaN becomes 0.
float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Beyond this a dab's tile range no longer fits an int; non-finite values never reach floor.
bool dab_in_range(float x, float y, float radius) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(radius) && std::fabs(x) <= 1e9f &&
         std::fabs(y) <= 1e9f && std::fabs(radius) <= 1e9f;
}

// Rounds toward negative infinity: floor_div(-1, 64) is -1, where -1 / 64 alone gives 0.
int floor_div(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

struct TileRange {
  int tx0, tx1, ty0, ty1;
};

// The tiles holding pixel columns floor(x - rf) to floor(x + rf), and likewise for rows. For x =
// 70 and rf = 11, columns 59 and 81 give tiles 0 to 1.
TileRange tiles_within(float x, float y, float rf) {
  return TileRange{floor_div(int(std::floor(x - rf)), TILE_SIZE),
                   floor_div(int(std::floor(x + rf)), TILE_SIZE),
                   floor_div(int(std::floor(y - rf)), TILE_SIZE),
                   floor_div(int(std::floor(y + rf)), TILE_SIZE)};
}

// Flushed at once so the line appears even if the process stops right after.
void report(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

}  // namespace

bool TiledSurface::end_atomic() {
  // Unbalanced end calls cannot drive the depth below 0.
  if (!(m_atomic > 0)) return false;
  --m_atomic;
  return true;
}

unsigned char* TiledSurface::get_tile_memory(int tx, int ty, bool read_only) {
  // Reads bypass the dirty maps.
  if (read_only) return CR_ProvideTile(m_provider, tx, ty, 1);
  unsigned char* tile = CR_ProvideTile(m_provider, tx, ty, 0);
  if (tile) {
    // Only a tile the host actually supplied is recorded.
    m_dirty.set(tx, ty, tile);
    m_strokeDirty.set(tx, ty, tile);
  }
  return tile;
}

bool TiledSurface::draw_dab(float x, float y, float radius, float r, float g, float b,
                            float opaque, float hardness, float eraser_target_alpha, float ratio,
                            float angle) {
  // Outside an atomic section nothing is drawn and the dab counts as not painted.
  if (!(m_atomic > 0)) return false;
  if (!dab_in_range(x, y, radius)) return false;

  DabShape dab;
  dab.eraser_target_alpha = clamp01(eraser_target_alpha);
  dab.opaque = clamp01(opaque);
  dab.hardness = clamp01(hardness);
  // Channels become integers 0..256: 1.0 gives 256, 0.5 gives 128.
  dab.R = std::uint32_t(clamp01(r) * kChannelUnit);
  dab.G = std::uint32_t(clamp01(g) * kChannelUnit);
  dab.B = std::uint32_t(clamp01(b) * kChannelUnit);
  // Checked after clamping, so a NaN opacity or hardness counts as 0 and skips the dab.
  if (dab.opaque == 0.0f || radius < 0.1f || dab.hardness == 0.0f) return false;

  dab.radius = radius;
  dab.rf = radius + 1.0f;
  // Degrees to radians: 90 gives π / 2.
  const float a = float((angle / 360.0f * 2.0f) * kPi);
  dab.sn = std::sin(a);
  dab.cs = std::cos(a);
  // Ratios at or below 1, and NaN, become 1: a circle.
  dab.q = ratio > 1.0f ? ratio : 1.0f;
  dab.k = 1.0f / (radius * radius);

  const TileRange range = tiles_within(x, y, dab.rf);
  for (int ty = range.ty0; ty <= range.ty1; ++ty) {
    for (int tx = range.tx0; tx <= range.tx1; ++tx) {
      unsigned char* tile = get_tile_memory(tx, ty, false);
      // Drawing stops at the first missing tile. Tiles already drawn keep the dab, and it still
      // counts as painted.
      if (!tile) {
        report("Python exception during draw_dab()!");
        return true;
      }
      // The centre is passed relative to the tile's top left corner.
      draw_dab_in_tile(tile, x - float(TILE_SIZE * tx), y - float(TILE_SIZE * ty), dab);
    }
  }
  return true;
}

void TiledSurface::get_color(float x, float y, float radius, float* r_out, float* g_out,
                             float* b_out, float* a_out) {
  *r_out = 0.0f;
  *g_out = 1.0f;
  *b_out = 0.0f;
  *a_out = 0.0f;
  // Out-of-range input leaves the defaults set above: colour (0, 1, 0), alpha 0.
  if (!dab_in_range(x, y, radius)) return;
  // A radius below 1 is raised to 1 so that the circle reaches at least the nearest pixel centres.
  if (radius < 1.0f) radius = 1.0f;
  const float rf = radius + 1.0f;
  const float r2 = radius * radius;

  float sum_weight = 0.0f, sum_r = 0.0f, sum_g = 0.0f, sum_b = 0.0f, sum_a = 0.0f;
  const TileRange range = tiles_within(x, y, rf);
  for (int ty = range.ty0; ty <= range.ty1; ++ty) {
    for (int tx = range.tx0; tx <= range.tx1; ++tx) {
      // Reads go to the host directly: they never enter the dirty maps.
      const unsigned char* tile = CR_ProvideTile(m_provider, tx, ty, 1);
      if (!tile) {
        report("Python exception during get_color()!");
        return;
      }
      const float xc = x - float(TILE_SIZE * tx), yc = y - float(TILE_SIZE * ty);
      const TileWindow w = tile_window(xc, yc, rf);
      for (int py = w.py0; py <= w.py1; ++py) {
        // Offset to the pixel centre, computed in double, then rounded to float.
        const float yy = float(py + 0.5 - double(yc));
        for (int px = w.px0; px <= w.px1; ++px) {
          const float xx = float(px + 0.5 - double(xc));
          const float rr = (xx * xx + yy * yy) / r2;
          if (rr <= 1.0f) {
            // Weight 1 at the centre, falling to 0 at the rim.
            const float w8 = 1.0f - rr;
            const unsigned char* p = tile + 4 * (px + TILE_SIZE * py);
            sum_weight += w8;
            // Each channel is summed in units of 1/256, so a full 255 adds just under the weight.
            sum_r += float(p[0]) * w8 / 256.0f;
            sum_g += float(p[1]) * w8 / 256.0f;
            sum_b += float(p[2]) * w8 / 256.0f;
            sum_a += float(p[3]) * w8 / 256.0f;
          }
        }
      }
    }
  }
  // When no pixel centre falls inside the circle, the defaults stay.
  if (!(sum_weight > 0.0f)) return;

  // Alpha is the weighted mean; dividing the colour means by it undoes premultiplication. At alpha
  // 0 the default colour is kept.
  const float alpha = sum_a / sum_weight;
  if (alpha > 0.0f) {
    *r_out = clamp01(sum_r / sum_weight / alpha);
    *g_out = clamp01(sum_g / sum_weight / alpha);
    *b_out = clamp01(sum_b / sum_weight / alpha);
  }
  *a_out = clamp01(alpha);
}

}  // namespace corvel
