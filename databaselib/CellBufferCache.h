#pragma once
// A raster layer's working copy of its cells at one stroke id: which stored version of each cell
// makes up the picture, and the 64×64 RGBA buffers of the cells asked for so far. It is also the
// brush engine's tile provider (CR_ProvideTile), so strokes draw straight into cached buffers.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Database.h"

// The cell holding a pixel (floor division by the cell side, for either sign), and the last cell
// of a half-open pixel range that ends before end.
inline int CellOfPixel(long long pixel) {
  return static_cast<int>(pixel >= 0 ? pixel / kCellSide : -((-pixel + kCellSide - 1) / kCellSide));
}
inline int LastCellBefore(long long end) { return CellOfPixel(end + kCellSide - 1) - 1; }

// A cached cell's position.
struct STROKE_POSXY_CLASS {
  std::int32_t posX = 0;
  std::int32_t posY = 0;
};

// Farthest first from a centre cell (Manhattan distance); at equal distance the larger y, then
// the larger x. The centre lives in the comparator: a new centre means a new map.
struct stroke_posxy_class_cmp {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  bool operator()(const STROKE_POSXY_CLASS& a, const STROKE_POSXY_CLASS& b) const;
};

class CCellBufferCache {
 public:
  using CellMap = std::map<STROKE_POSXY_CLASS, std::unique_ptr<CellBytes>, stroke_posxy_class_cmp>;

  // The version map starts as the layer's newest cells at or below strokeID.
  CCellBufferCache(CDatabase* database, int layerID, int strokeID, int capacity, int centerX,
                   int centerY);
  ~CCellBufferCache();
  CCellBufferCache(const CCellBufferCache&) = delete;
  CCellBufferCache& operator=(const CCellBufferCache&) = delete;

  // Empties the cell map and stores the centre and stroke id; the version map stays.
  int ResetCache(int centerX, int centerY, int strokeID);
  // The version of a cell or -1. The caller holds the mutex.
  int GetCellStrokeID(int x, int y) const;
  // One pixel at layer pixel (x, y) of the given version: 0, or -1 when it is not stored.
  int GetPixel(int x, int y, int strokeID, std::uint32_t* pixel);
  // Takes a buffer for a cell not cached yet. The caller holds the mutex.
  int AddCellBufferToCache(int x, int y, std::unique_ptr<CellBytes> buffer);
  // Copies a cell of the given version out: 0, or -1 when the cell has no version here or the
  // version cannot be read. The copy is kept only when the cache is not frozen and the version is
  // the one the picture uses.
  int GetCellBufferCopy(int x, int y, int strokeID, std::uint8_t* dest);
  // Frees every buffer; with reload, moves the version map to strokeID by a full query.
  int ClearCache(bool reload, int strokeID);
  // Freezes the cache at the stroke being recorded; waits for a fetch in progress.
  int SetStrokeID(int strokeID);
  // Moves the picture to another stroke id, dropping the buffers whose version changed.
  int MoveToStroke(int strokeID);
  // The picture at strokeID as the file holds it, queried whole: after writes of the cache's own
  // stroke id were taken back, a move to another id would keep them.
  int ReloadAt(int strokeID);
  int SetCenterCell(int centerX, int centerY);
  // The cell's buffer, read from the document (zeros when not stored) on first use. A writable
  // request marks the cell as written under the cache's stroke id.
  int GetCellBuffer(int x, int y, std::uint8_t** buffer, bool readOnly);
  int GetCellStrokeMap(CellVersionMap& map);

  // The newest cells of a rectangle at the cache's stroke id, stepped in batches.
  sqlite3_stmt* QueryCellsInRect(int x, int y, int width, int height);
  int GetNextCellsInfo(sqlite3_stmt* stmt, std::vector<CELL_ITEM>& cells, int count,
                       std::mutex& vectorMutex, const std::atomic<int>& stopRequested);
  int FinishCellsQuery(sqlite3_stmt* stmt);

  std::mutex& GetMutex() { return m_mutex; }
  int GetStrokeID() const { return m_nStrokeID.load(); }
  bool IsFrozen() const { return m_bFrozen.load() != 0; }
  int GetLayerID() const { return m_nLayerID; }
  int GetCapacity() const { return m_nCapacity; }
  // Inspection, under the mutex.
  std::vector<STROKE_POSXY> GetCachedCells();
  bool IsCached(int x, int y);

 private:
  int Move(int strokeID, bool whole);
  CellMap::iterator findCached(int x, int y) { return m_mapCells.find(STROKE_POSXY_CLASS{x, y}); }
  void dropAllLocked();
  void enterIfCurrentLocked(int x, int y, int strokeID, std::unique_ptr<CellBytes>& buffer);

  int m_nLayerID;
  std::atomic<int> m_bFrozen{0};
  int m_nCapacity;
  CellMap m_mapCells;
  CellVersionMap m_mapVersions;
  std::int32_t m_nCenterX;
  std::int32_t m_nCenterY;
  std::atomic<int> m_nStrokeID;
  CDatabase* m_pDatabase;
  std::mutex m_mutex;
};
