/*
 * Records written tiles in a map ordered by (tx, ty). A one-entry cache of the last write lets
 * repeated writes of the same tile return before any map lookup. The flat listing that at() reads
 * is rebuilt only on the first at() after the map changed.
 */
#include "DirtyMap.h"

namespace corvel {

void DirtyMap::set(int tx, int ty, unsigned char* tile) {
  const Key key(tx, ty);
  // m_lastTile is null at start and after clear(), so the cache cannot match before a real write
  // has gone through the map.
  if (m_lastTile && tile == m_lastTile && key == m_lastKey) return;
  m_lastKey = key;
  m_lastTile = tile;
  auto [it, inserted] = m_tiles.try_emplace(key, tile);
  if (!inserted) {
    // The same key with the same pointer leaves the listing valid, so it is not marked stale.
    if (it->second == tile) return;
    it->second = tile;
  }
  m_listingStale = true;
}

unsigned char* DirtyMap::at(int i, int* tx, int* ty) {
  if (i < 0 || i >= count()) return nullptr;
  if (m_listingStale) {
    m_listing.assign(m_tiles.begin(), m_tiles.end());
    m_listingStale = false;
  }
  const auto& entry = m_listing[std::size_t(i)];
  if (tx) *tx = entry.first.first;
  if (ty) *ty = entry.first.second;
  return entry.second;
}

void DirtyMap::clear() {
  m_tiles.clear();
  m_listing.clear();
  m_listingStale = false;
  // With the cache emptied, the next set() goes through the map even for the tile written last.
  m_lastTile = nullptr;
}

}  // namespace corvel
