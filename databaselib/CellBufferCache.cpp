/*
 * Caches one layer's cell pixel buffers read from the database, along with a version map that
 * gives a stroke ID for each cell. Cached cells sit in a map ordered from farthest to nearest to a
 * centre cell; GetPixel, GetCellBufferCopy and GetCellBuffer can fill it on a miss, while Move,
 * ClearCache and ResetCache drop entries. One mutex guards both maps; the current stroke ID and
 * the frozen flag are atomics, also read outside it. SetStrokeID keeps fresh reads out of the
 * cache until the next Move, and CR_ProvideTile exposes GetCellBuffer to C callers.
 */
#include "CellBufferCache.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Corvelapi.h"

namespace {

int distance(const STROKE_POSXY_CLASS& k, std::int32_t cx, std::int32_t cy) {
  // Manhattan distance, in cells, from the centre cell.
  return std::abs(k.posX - cx) + std::abs(k.posY - cy);
}

}  // namespace

bool stroke_posxy_class_cmp::operator()(const STROKE_POSXY_CLASS& a,
                                        const STROKE_POSXY_CLASS& b) const {
  // Farther cells come first, and equal distances are ordered by larger y and then larger x. Two
  // keys compare equal only for the same cell, so the map holds one entry per cell and begin() is
  // the farthest one.
  const int da = distance(a, cx, cy), db = distance(b, cx, cy);
  if (da != db) return da > db;
  if (a.posY != b.posY) return a.posY > b.posY;
  return a.posX > b.posX;
}

CCellBufferCache::CCellBufferCache(CDatabase* database, int layerID, int strokeID, int capacity,
                                   int centerX, int centerY)
    : m_nLayerID(layerID),
      m_nCapacity(capacity),
      m_mapCells(stroke_posxy_class_cmp{centerX, centerY}),
      m_nCenterX(centerX),
      m_nCenterY(centerY),
      m_nStrokeID(strokeID),
      m_pDatabase(database) {
  // Fills the version map for strokeID and this layer; without a database the map stays empty.
  if (m_pDatabase) m_pDatabase->GetNewestCells(strokeID, m_mapVersions, m_nLayerID);
}

CCellBufferCache::~CCellBufferCache() {
  ClearCache(false, 0);
  m_nStrokeID = 0;
  m_nCenterX = m_nCenterY = 0;
}

void CCellBufferCache::dropAllLocked() { m_mapCells.clear(); }

int CCellBufferCache::ResetCache(int centerX, int centerY, int strokeID) {
  ClearCache(false, 0);
  // The cell map is empty after ClearCache, so on a change of centre it can be replaced by one
  // ordered around the new centre without re-keying anything; the version map is kept.
  std::lock_guard lock(m_mutex);
  m_nStrokeID = strokeID;
  if (centerX != m_nCenterX || centerY != m_nCenterY) {
    m_nCenterX = centerX;
    m_nCenterY = centerY;
    m_mapCells = CellMap(stroke_posxy_class_cmp{centerX, centerY});
  }
  return 0;
}

int CCellBufferCache::GetCellStrokeID(int x, int y) const {
  auto it = m_mapVersions.find(STROKE_POSXY{x, y});
  return it == m_mapVersions.end() ? -1 : it->second;
}

int CCellBufferCache::AddCellBufferToCache(int x, int y, std::unique_ptr<CellBytes> buffer) {
  // try_emplace leaves buffer untouched when the cell is already cached: the existing bytes stay,
  // and the new buffer is freed when the parameter goes out of scope.
  auto [it, inserted] = m_mapCells.try_emplace(STROKE_POSXY_CLASS{x, y}, std::move(buffer));
  (void)it;
  assert(inserted && "AddCellBufferToCache");
  if (!inserted) std::printf("AddCellBufferToCache: false\n");
  return 0;
}

// A buffer read for a version other than the picture's (a loader or a reader still working from
// an older version map) must not become the picture.
void CCellBufferCache::enterIfCurrentLocked(int x, int y, int strokeID,
                                            std::unique_ptr<CellBytes>& buffer) {
  // A buffer that is not entered stays in the caller's pointer and is freed there.
  if (m_bFrozen.load() || GetCellStrokeID(x, y) != strokeID) return;
  AddCellBufferToCache(x, y, std::move(buffer));
}

int CCellBufferCache::GetPixel(int x, int y, int strokeID, std::uint32_t* pixel) {
  const int cx = CellOfPixel(x), cy = CellOfPixel(y);
  // The pixel's offset from the cell's first pixel, counted row by row; each pixel is 4 bytes.
  const int index = (x - kCellSide * cx) + kCellSide * (y - kCellSide * cy);
  std::lock_guard lock(m_mutex);
  auto it = findCached(cx, cy);
  if (it != m_mapCells.end()) {
    std::memcpy(pixel, it->second->data() + 4 * index, 4);
    return 0;
  }
  auto buffer = std::make_unique<CellBytes>();
  if (!m_pDatabase || m_pDatabase->GetCellInfoDirect(buffer->data(), cx, cy, strokeID) != 0)
    return -1;
  std::memcpy(pixel, buffer->data() + 4 * index, 4);
  // The pixel is returned either way; the buffer is kept only if strokeID is the cell's version in
  // the map.
  if (GetCellStrokeID(cx, cy) == strokeID) AddCellBufferToCache(cx, cy, std::move(buffer));
  return 0;
}

int CCellBufferCache::GetCellBufferCopy(int x, int y, int strokeID, std::uint8_t* dest) {
  std::lock_guard lock(m_mutex);
  // A cell missing from the version map is refused before any read.
  if (m_mapVersions.find(STROKE_POSXY{x, y}) == m_mapVersions.end()) return -1;
  auto it = findCached(x, y);
  if (it != m_mapCells.end()) {
    std::memcpy(dest, it->second->data(), kCellBytes);
    return 0;
  }
  auto buffer = std::make_unique<CellBytes>();
  if (!m_pDatabase || m_pDatabase->GetCellInfoDirect(buffer->data(), x, y, strokeID) != 0)
    return -1;
  std::memcpy(dest, buffer->data(), kCellBytes);
  enterIfCurrentLocked(x, y, strokeID, buffer);
  return 0;
}

int CCellBufferCache::ClearCache(bool reload, int strokeID) {
  {
    std::lock_guard lock(m_mutex);
    dropAllLocked();
  }
  // With reload, the stroke is set and the version map re-read; without it, both stay as they
  // were.
  if (reload) {
    std::lock_guard lock(m_mutex);
    m_nStrokeID = strokeID;
    if (m_pDatabase) m_pDatabase->GetNewestCells(strokeID, m_mapVersions, m_nLayerID);
  }
  return 0;
}

int CCellBufferCache::SetStrokeID(int strokeID) {
  m_nStrokeID = strokeID;
  // The empty lock_guard makes this call wait until any call already holding the mutex has
  // finished.
  m_bFrozen = 1;
  std::lock_guard lock(m_mutex);
  return 0;
}

int CCellBufferCache::MoveToStroke(int strokeID) { return Move(strokeID, false); }

int CCellBufferCache::ReloadAt(int strokeID) { return Move(strokeID, true); }

int CCellBufferCache::Move(int strokeID, bool whole) {
  // Every move unfreezes the cache, even one that returns early for the same stroke.
  m_bFrozen = 0;
  const int current = m_nStrokeID.load();
  if (strokeID == current && !whole) return 0;
  std::lock_guard lock(m_mutex);
  CellVersionMap next;
  // Near moves read only the changes: from stroke 10, targets 6 to 9 and 11 to 18 use
  // GetChangedCells, while 5, 19 or a whole reload read every newest cell.
  const bool nearBelow = strokeID < current && strokeID + 4 >= current;
  const bool nearAbove = current < strokeID && current + 8 >= strokeID;
  if (m_pDatabase) {
    if (!whole && (nearBelow || nearAbove))
      m_pDatabase->GetChangedCells(current, m_mapVersions, strokeID, next, m_nLayerID);
    else
      m_pDatabase->GetNewestCells(strokeID, next, m_nLayerID);
  }
  m_nStrokeID = strokeID;
  // Every cached cell whose version differs, "no version" counting as one: a cell read while it
  // had no version (zeros) must not survive a redo that gives it one.
  for (auto it = m_mapCells.begin(); it != m_mapCells.end();) {
    const STROKE_POSXY pos{it->first.posX, it->first.posY};
    auto before = m_mapVersions.find(pos);
    auto after = next.find(pos);
    const bool hadVersion = before != m_mapVersions.end();
    const bool hasVersion = after != next.end();
    const bool same = hadVersion == hasVersion && (!hadVersion || before->second == after->second);
    it = same ? std::next(it) : m_mapCells.erase(it);
  }
  m_mapVersions = std::move(next);
  return 0;
}

int CCellBufferCache::SetCenterCell(int centerX, int centerY) {
  std::lock_guard lock(m_mutex);
  if (centerX == m_nCenterX && centerY == m_nCenterY) return 0;
  m_nCenterX = centerX;
  m_nCenterY = centerY;
  // Nodes are relinked into a map ordered around the new centre; extract and insert move no cell
  // bytes.
  CellMap recentred(stroke_posxy_class_cmp{centerX, centerY});
  while (!m_mapCells.empty()) recentred.insert(m_mapCells.extract(m_mapCells.begin()));
  m_mapCells.swap(recentred);
  return 0;
}

int CCellBufferCache::GetCellBuffer(int x, int y, std::uint8_t** buffer, bool readOnly) {
  std::lock_guard lock(m_mutex);
  auto it = findCached(x, y);
  if (it == m_mapCells.end()) {
    auto fresh = std::make_unique<CellBytes>();
    // With no database or a failed read the cell starts as zeros; either way it enters the cache.
    if (!m_pDatabase ||
        m_pDatabase->GetCellInfo(fresh->data(), x, y, m_nStrokeID.load(), m_nLayerID) != 0)
      fresh->fill(0);
    it = m_mapCells.try_emplace(STROKE_POSXY_CLASS{x, y}, std::move(fresh)).first;
  }
  // A writable request records the cell as changed by the current stroke; readOnly leaves the
  // version map alone.
  if (!readOnly) m_mapVersions[STROKE_POSXY{x, y}] = m_nStrokeID.load();
  *buffer = it->second->data();
  return 0;
}

int CCellBufferCache::GetCellStrokeMap(CellVersionMap& map) {
  std::lock_guard lock(m_mutex);
  map = m_mapVersions;
  return 0;
}

sqlite3_stmt* CCellBufferCache::QueryCellsInRect(int x, int y, int width, int height) {
  // Queries run at the current stroke; without a database these forwards give null or −1.
  return m_pDatabase ? m_pDatabase->QueryCellsInRect(m_nStrokeID.load(), x, y, width, height)
                     : nullptr;
}

int CCellBufferCache::GetNextCellsInfo(sqlite3_stmt* stmt, std::vector<CELL_ITEM>& cells,
                                       int count, std::mutex& vectorMutex,
                                       const std::atomic<int>& stopRequested) {
  return m_pDatabase
             ? m_pDatabase->GetNextCellsInfo(stmt, cells, count, vectorMutex, stopRequested)
             : -1;
}

int CCellBufferCache::FinishCellsQuery(sqlite3_stmt* stmt) {
  return m_pDatabase ? m_pDatabase->FinishCellsQuery(stmt) : -1;
}

std::vector<STROKE_POSXY> CCellBufferCache::GetCachedCells() {
  std::lock_guard lock(m_mutex);
  std::vector<STROKE_POSXY> cells;
  // Listed in map order, farthest from the centre first.
  for (const auto& entry : m_mapCells) cells.push_back({entry.first.posX, entry.first.posY});
  return cells;
}

bool CCellBufferCache::IsCached(int x, int y) {
  std::lock_guard lock(m_mutex);
  return findCached(x, y) != m_mapCells.end();
}

extern "C" unsigned char* CR_ProvideTile(void* pProvider, int tx, int ty, int bReadOnly) {
  std::uint8_t* buffer = nullptr;
  // pProvider must be a CCellBufferCache; a non-zero bReadOnly leaves its version map unchanged.
  static_cast<CCellBufferCache*>(pProvider)->GetCellBuffer(tx, ty, &buffer, bReadOnly != 0);
  return buffer;
}
