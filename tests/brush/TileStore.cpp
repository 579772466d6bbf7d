/*
 * Keeps tiles in a map keyed by tile coordinates and creates each one zero-filled on its first
 * provide. The engine reaches the store through the C hook CR_ProvideTile, which casts its
 * provider pointer back to a TileStore. tile, pixel and all_zero only read the map and never
 * create tiles. Coordinates for pixel are split into tile and in-tile offsets with flooring
 * division.
 */
#include "TileStore.h"

#include <algorithm>

#include "Corvelapi.h"

extern "C" unsigned char* CR_ProvideTile(void* pProvider, int tx, int ty, int bReadOnly) {
  // A null provider gets a null tile without any request being logged.
  if (!pProvider) return nullptr;
  return static_cast<brushtest::TileStore*>(pProvider)->provide(tx, ty, bReadOnly);
}

namespace brushtest {

namespace {
// Rounds towards negative infinity, so floor_div(-1, 64) = -((1 + 63) / 64) = -1, floor_div(-64,
// 64) = -1 and floor_div(-65, 64) = -2.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

unsigned char* TileStore::provide(int tx, int ty, int read_only) {
  // The request is logged before the refusal check, so refused tiles still appear in the log.
  if (log_requests) m_requests.push_back(TileRequest{tx, ty, read_only});
  if (!m_refused.empty() && m_refused.count({tx, ty})) return nullptr;
  auto& slot = m_tiles[{tx, ty}];
  // Tile{} value-initialises every byte to zero.
  if (!slot) slot = std::make_unique<Tile>(Tile{});
  return slot->data();
}

unsigned char* TileStore::tile(int tx, int ty) {
  auto it = m_tiles.find({tx, ty});
  return it == m_tiles.end() ? nullptr : it->second->data();
}

Pixel TileStore::pixel(int x, int y) const {
  const int tx = floor_div(x, 64), ty = floor_div(y, 64);
  auto it = m_tiles.find({tx, ty});
  if (it == m_tiles.end()) return Pixel{0, 0, 0, 0};
  // The pixel offset inside the tile is 4 bytes per pixel and 64 pixels per row, using the in-tile
  // x and y left after flooring.
  const unsigned char* p = it->second->data() + 4 * ((x - 64 * tx) + 64 * (y - 64 * ty));
  return Pixel{p[0], p[1], p[2], p[3]};
}

bool TileStore::all_zero() const {
  return std::all_of(m_tiles.begin(), m_tiles.end(), [](const auto& entry) {
    return std::all_of(entry.second->begin(), entry.second->end(),
                       [](unsigned char c) { return c == 0; });
  });
}

std::string format_tiles(const std::vector<std::pair<int, int>>& tiles) {
  std::string out;
  for (const auto& [tx, ty] : tiles) {
    if (!out.empty()) out += ' ';
    out += std::to_string(tx) + "," + std::to_string(ty);
  }
  return out;
}

}  // namespace brushtest
