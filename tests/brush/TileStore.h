#pragma once
// In-memory tiles for the brush engine's CR_ProvideTile, with a log of every request. A tile is
// created (all zero) on its first request; tiles named with refuse(), and every request made with
// a null provider, are answered with null.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brushtest {

using Tile = std::array<unsigned char, 64 * 64 * 4>;
using Pixel = std::array<int, 4>;

struct TileRequest {
  int tx, ty;
  int read_only;
  bool operator==(const TileRequest&) const = default;
};

class TileStore {
 public:
  unsigned char* provide(int tx, int ty, int read_only);

  void refuse(int tx, int ty) { m_refused.insert({tx, ty}); }
  // Benchmarks turn the log off: it grows with every request.
  bool log_requests = true;
  const std::vector<TileRequest>& requests() const { return m_requests; }
  void clear_requests() { m_requests.clear(); }

  // Null when the tile was never requested.
  unsigned char* tile(int tx, int ty);
  // The pixel at canvas coordinates; zeros where no tile exists.
  Pixel pixel(int x, int y) const;
  bool all_zero() const;
  const std::map<std::pair<int, int>, std::unique_ptr<Tile>>& tiles() const { return m_tiles; }

 private:
  std::map<std::pair<int, int>, std::unique_ptr<Tile>> m_tiles;
  std::set<std::pair<int, int>> m_refused;
  std::vector<TileRequest> m_requests;
};

// "tx,ty tx,ty ...": the tiles of a request log, or of a surface's dirty listing.
std::string format_tiles(const std::vector<std::pair<int, int>>& tiles);

}  // namespace brushtest
