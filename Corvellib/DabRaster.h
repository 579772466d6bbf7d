#pragma once
// Draws the part of one elliptical dab that falls into one 64×64 RGBA tile.

#include <cstdint>

namespace corvel {

constexpr int TILE_SIZE = 64;
constexpr int TILE_BYTES = TILE_SIZE * TILE_SIZE * 4;

struct DabShape {
  float radius;
  float rf;                   // radius + 1: the reach of the bounding square
  std::uint32_t R, G, B;      // colour integers 0..256
  float opaque;               // 0..1
  float hardness;             // 0..1
  float eraser_target_alpha;  // 0..1
  float sn, cs;               // of the ellipse angle
  float q;                    // axis ratio, at least 1
  float k;                    // 1 / radius²
};

// (xc, yc): the dab centre relative to the tile's top left corner.
void draw_dab_in_tile(unsigned char* tile, float xc, float yc, const DabShape& dab);

// The rows and columns of a tile within reach of a centre, clipped to the tile.
struct TileWindow {
  int px0, px1, py0, py1;
};
TileWindow tile_window(float xc, float yc, float rf);

}  // namespace corvel
