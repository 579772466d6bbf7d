#pragma once
// The tiles written since the host last cleared the map, listed by tile x, then tile y.

#include <map>
#include <utility>
#include <vector>

namespace corvel {

class DirtyMap {
 public:
  // An existing entry is overwritten.
  void set(int tx, int ty, unsigned char* tile);
  int count() const { return int(m_tiles.size()); }
  // The i-th entry; null (and nothing written) when i is out of range.
  unsigned char* at(int i, int* tx, int* ty);
  void clear();

 private:
  using Key = std::pair<int, int>;  // (tx, ty): the pair's order is the listing order
  std::map<Key, unsigned char*> m_tiles;
  // The host reads every entry after every input point: a flat copy keeps that linear.
  std::vector<std::pair<Key, unsigned char*>> m_listing;
  bool m_listingStale = false;
  // Successive dabs mostly write the tile the previous one wrote.
  Key m_lastKey{0, 0};
  unsigned char* m_lastTile = nullptr;
};

}  // namespace corvel
