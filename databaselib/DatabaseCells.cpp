// Reading cell versions: the queue first, then the file.

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "Database.h"
#include "SqlStatement.h"

namespace {

// A stored cell is exactly one cell of pixels; anything else reads as no version.
const void* cellBlob(const SqlStatement& row, int column) {
  int size = 0;
  const void* data = row.columnBlob(column, &size);
  // A blob whose size is not exactly kCellBytes, or a NULL, counts as no version.
  return data && size == kCellBytes ? data : nullptr;
}

// The four bounds of a bounds query; NULLs (nothing matched) read as 0.
int readBounds(SqlStatement& query, int& minX, int& minY, int& maxX, int& maxY) {
  // Returns -1 when preparing or stepping fails. When no row comes back, it returns 0 and leaves
  // the outputs unchanged.
  if (!query.ok()) return -1;
  const int rc = query.step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? 0 : -1;
  minX = query.columnInt(0);
  minY = query.columnInt(1);
  maxX = query.columnInt(2);
  maxY = query.columnInt(3);
  return 0;
}

// GetCellBounds picks one of these four. Where both filters are used, the layer placeholder comes
// before the stroke one.
const char* const kBoundsAll =
    "SELECT MIN(PosX) AS MINPosX, MIN(PosY) AS MINPosY, MAX(PosX) AS MAXPosX,MAX(PosY) AS MAXPosY "
    "FROM StrokesDataInfo ";
const char* const kBoundsLayer =
    "SELECT MIN(PosX) AS MINPosX, MIN(PosY) AS MINPosY, MAX(PosX) AS MAXPosX,MAX(PosY) AS MAXPosY "
    "FROM StrokesDataInfo  WHERE layerID = ? ";
const char* const kBoundsStroke =
    "SELECT MIN(PosX) AS MINPosX, MIN(PosY) AS MINPosY, MAX(PosX) AS MAXPosX,MAX(PosY) AS MAXPosY "
    "FROM StrokesDataInfo  WHERE StrokeID <= ? ";
const char* const kBoundsLayerStroke =
    "SELECT MIN(PosX) AS MINPosX, MIN(PosY) AS MINPosY, MAX(PosX) AS MAXPosX,MAX(PosY) AS MAXPosY "
    "FROM StrokesDataInfo  WHERE layerID = ?  AND StrokeID <= ? ";

}  // namespace

// Finds the newest queued version at or below strokeID at this position and layer. The walk relies
// on queue keys ordering by stroke id before position.
bool CDatabase::FindQueuedCell(std::uint8_t* dest, int posX, int posY, int strokeID,
                               int layerID, int* foundStrokeID) {
  std::lock_guard lock(m_mutexQueue);
  // Walk the queued strokes from strokeID downwards; each is one lookup of the position.
  auto next = m_mapCellQueue.upper_bound(STROKE_POS{strokeID, INT_MAX, INT_MAX});
  while (next != m_mapCellQueue.begin()) {
    const int stroke = std::prev(next)->first.StrokeID;
    auto hit = m_mapCellQueue.find(STROKE_POS{stroke, posX, posY});
    // A version at this position on another layer does not count, and the walk moves on to lower
    // strokes.
    if (hit != m_mapCellQueue.end() && hit->second.layerID == layerID) {
      if (dest) std::memcpy(dest, hit->second.pData->data(), kCellBytes);
      *foundStrokeID = stroke;
      return true;
    }
    // Jumps below the whole of this stroke. Example: with queued strokes 3, 5 and 8 and strokeID
    // 6, stroke 5 is tried, then 3, then the loop ends at begin().
    next = m_mapCellQueue.lower_bound(STROKE_POS{stroke, INT_MIN, INT_MIN});
  }
  return false;
}

int CDatabase::GetCellInfo(std::uint8_t* dest, int posX, int posY, int strokeID, int layerID,
                           int* foundStrokeID) {
  if (!m_pDB) return -1;
  // The queue first: an item leaves it only once committed, so what is not found there is
  // already in the file.
  int queued = -1;
  const bool inQueue = FindQueuedCell(dest, posX, posY, strokeID, layerID, &queued);
  // When the queue holds exactly strokeID, the file cannot hold anything newer at or below it.
  // When the queued version is older, the file may still hold a newer one.
  if (!inQueue || queued < strokeID) {
    // The subquery finds the newest stroke at or below strokeID for this position and layer; the
    // outer query reads that stroke's row at the position.
    SqlStatement query(
        m_pDB,
        "SELECT StrokeID, getData FROM StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) "
        "AS MAXVALUE FROM StrokesDataInfo WHERE StrokeID <= ? AND posX = ? AND posY = ? AND "
        "layerID = ?) AND posX = ? AND posY = ?");
    if (!query.ok()) {
      std::printf("Error3:%s\n", sqlite3_errmsg(m_pDB));
      return -1;
    }
    query.bind(1, strokeID).bind(2, posX).bind(3, posY).bind(4, layerID);
    query.bind(5, posX).bind(6, posY);
    // A queued copy of the same version is newer than the stored one.
    if (query.step() == SQLITE_ROW && query.columnInt(0) > queued) {
      // A stored blob of the wrong size falls through to the queued version, or to -1 when nothing
      // was queued.
      const void* blob = cellBlob(query, 1);
      if (blob) {
        if (dest) std::memcpy(dest, blob, kCellBytes);
        if (foundStrokeID) *foundStrokeID = query.columnInt(0);
        return 0;
      }
    }
  }
  if (!inQueue) return -1;
  if (foundStrokeID) *foundStrokeID = queued;
  return 0;
}

// Reads one exact version, with no layer filter. The queue lock is released before the file is
// queried.
int CDatabase::GetCellInfoDirect(std::uint8_t* dest, int posX, int posY, int strokeID) {
  if (!m_pDB) return -1;
  {
    std::lock_guard lock(m_mutexQueue);
    auto hit = m_mapCellQueue.find(STROKE_POS{strokeID, posX, posY});
    if (hit != m_mapCellQueue.end()) {
      if (dest) std::memcpy(dest, hit->second.pData->data(), kCellBytes);
      return 0;
    }
  }
  SqlStatement query(m_pDB,
                     "SELECT getData FROM StrokesDataInfo WHERE StrokeID = ? AND posX = ? AND "
                     "posY = ?");
  if (!query.ok()) {
    std::printf("Error2:%s\n", sqlite3_errmsg(m_pDB));
    return -1;
  }
  query.bind(1, strokeID).bind(2, posX).bind(3, posY);
  // Returns -1 when no row exists for that exact stroke and position.
  if (query.step() != SQLITE_ROW) return -1;
  const void* blob = cellBlob(query, 0);
  if (!blob) return -1;
  if (dest) std::memcpy(dest, blob, kCellBytes);
  return 0;
}

// Adds to map without clearing it. With layerID < 0 all layers are grouped together, so each
// position gets the greatest stroke id over every layer.
int CDatabase::GetNewestCells(int strokeID, CellVersionMap& map, int layerID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  SqlStatement query(m_pDB, layerID < 0
                                ? "SELECT MAX(StrokeID), posX,  posY FROM StrokesDataInfo WHERE "
                                  "StrokeID <= ?  group by posX, posY"
                                : "SELECT MAX(StrokeID), posX,  posY FROM StrokesDataInfo WHERE "
                                  "StrokeID <= ?  AND layerID = ? group by posX, posY");
  if (!query.ok()) return -1;
  query.bind(1, strokeID);
  if (layerID >= 0) query.bind(2, layerID);
  int rc;
  while ((rc = query.step()) == SQLITE_ROW) {
    map[STROKE_POSXY{query.columnInt(1), query.columnInt(2)}] = query.columnInt(0);
  }
  return rc == SQLITE_DONE ? 0 : -1;
}

// Builds the version map at `to` from the map at `from` for one layer. Moving forward applies the
// newer rows; moving back looks the undone positions up again.
int CDatabase::GetChangedCells(int from, const CellVersionMap& atFrom, int to,
                               CellVersionMap& out, int layerID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  if (from == to) {
    // Equal ids copy the map unchanged.
    out = atFrom;
    return 0;
  }
  SqlStatement query(m_pDB, to > from
                                ? "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE "
                                  "StrokeID > ? AND StrokeID < ? AND layerID = ? order by StrokeID"
                                : "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE "
                                  "StrokeID > ? AND StrokeID <= ? AND layerID = ? order by "
                                  "StrokeID");
  if (!query.ok()) return -1;
  if (to > from) {
    // Binding to + 1 with a strict "<" includes `to`. Example: from 5, to 8 reads strokes 6, 7 and
    // 8.
    query.bind(1, from).bind(2, to + 1);
  } else {
    // Moving back reads the strokes in (to, from]. Example: from 8, to 5 reads 6, 7 and 8 as
    // undone.
    query.bind(1, to).bind(2, from);
  }
  query.bind(3, layerID);

  // Works on a copy, so out is left untouched when the query fails.
  CellVersionMap result = atFrom;
  std::vector<STROKE_POSXY> undone;
  int rc;
  while ((rc = query.step()) == SQLITE_ROW) {
    const STROKE_POSXY pos{query.columnInt(1), query.columnInt(2)};
    if (to > from) {
      // Rows come back in ascending stroke order, so a later row overwrites an earlier one at the
      // same position.
      result[pos] = query.columnInt(0);  // ascending strokes: the newest up to `to` wins
    } else {
      undone.push_back(pos);
    }
  }
  if (rc != SQLITE_DONE) return -1;
  for (const auto& pos : undone) {
    auto it = result.find(pos);
    // A position that was not in atFrom stays out of the result.
    if (it == result.end()) continue;
    result.erase(it);
    int older = -1;
    // When nothing is found at or below `to`, the position stays erased.
    if (GetCellInfo(nullptr, pos.posX, pos.posY, to, layerID, &older) == 0) result[pos] = older;
  }
  out = std::move(result);
  return 0;
}

// Without pixels each value is an empty pointer. With pixels, rows whose blob has the wrong size
// are skipped.
int CDatabase::GetStrokeInfo(int strokeID, bool withPixels, CellPixelsMap& map) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  SqlStatement query(m_pDB, withPixels
                                ? "SELECT posX, posY, getData FROM StrokesDataInfo WHERE StrokeID = ?"
                                : "SELECT posX, posY FROM StrokesDataInfo WHERE StrokeID = ?");
  if (!query.ok()) return -1;
  query.bind(1, strokeID);
  int rc;
  while ((rc = query.step()) == SQLITE_ROW) {
    const STROKE_POS key{strokeID, query.columnInt(0), query.columnInt(1)};
    std::unique_ptr<CellBytes> pixels;
    if (withPixels) {
      const void* blob = cellBlob(query, 2);
      if (!blob) continue;
      pixels = std::make_unique<CellBytes>();
      std::memcpy(pixels->data(), blob, kCellBytes);
    }
    map[key] = std::move(pixels);
  }
  return rc == SQLITE_DONE ? 0 : -1;
}

// The position ranges are inclusive at both ends, so width 0 still covers one column.
sqlite3_stmt* CDatabase::QueryCellsInRect(int strokeID, int x, int y, int width, int height) {
  if (!m_pDB || !WaitCellsStored()) return nullptr;
  // The newest stroke id of each position comes from grouping the positions' rows without their
  // pixels; only that one version's blob is then read, by primary key. The grouping gives the
  // rows in position order, as a plain grouped query did, and nothing sorts the blobs.
  SqlStatement query(m_pDB,
                     "SELECT newest.StrokeID, newest.posX, newest.posY, (SELECT cell.getData "
                     "FROM StrokesDataInfo AS cell WHERE cell.StrokeID = newest.StrokeID AND "
                     "cell.posX = newest.posX AND cell.posY = newest.posY) FROM (SELECT "
                     "MAX(StrokeID) AS StrokeID, posX, posY FROM StrokesDataInfo WHERE StrokeID "
                     "<= ? AND posX >= ? AND posX <= ? AND posY >= ? AND posY <= ? GROUP BY posX, "
                     "posY) AS newest");
  if (!query.ok()) {
    std::printf("Error0:%s\n", sqlite3_errmsg(m_pDB));
    return nullptr;
  }
  query.bind(1, strokeID).bind(2, x).bind(3, x + width).bind(4, y).bind(5, y + height);
  // The caller steps the returned statement with GetNextCellsInfo and finalizes it with
  // FinishCellsQuery.
  return query.release();
}

// Returns how many rows were appended, or 0 once the rows run out or a step fails. A stop request
// returns -1, but rows already appended stay in cells.
int CDatabase::GetNextCellsInfo(sqlite3_stmt* stmt, std::vector<CELL_ITEM>& cells, int count,
                                std::mutex& vectorMutex, const std::atomic<int>& stopRequested) {
  if (!stmt) return -1;
  std::printf("before sqlite3_step \n");
  int appended = 0;
  for (int i = 0; i < count; ++i) {
    if (stopRequested.load()) return -1;
    if (sqlite3_step(stmt) != SQLITE_ROW) break;
    std::printf("one step \n");
    const void* blob = sqlite3_column_blob(stmt, 3);
    // A row whose blob is unusable is consumed and counts toward count, yet nothing is appended
    // for it.
    if (!blob || sqlite3_column_bytes(stmt, 3) != kCellBytes) continue;
    CELL_ITEM item;
    // flag holds the row's stroke id.
    item.flag = sqlite3_column_int(stmt, 0);
    item.posX = sqlite3_column_int(stmt, 1);
    item.posY = sqlite3_column_int(stmt, 2);
    std::memcpy(item.data.data(), blob, kCellBytes);
    // The lock covers only the push, so other threads can read cells between rows.
    std::lock_guard lock(vectorMutex);
    cells.push_back(item);
    ++appended;
  }
  return appended;
}

int CDatabase::FinishCellsQuery(sqlite3_stmt* stmt) {
  // Always returns 0, whatever the finalize step gives back.
  sqlite3_finalize(stmt);
  return 0;
}

int CDatabase::GetCellBounds(int& minX, int& minY, int& maxX, int& maxY, int layerID,
                             int strokeID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  // A value of -1 turns that filter off.
  const bool byLayer = layerID != -1;
  const bool byStroke = strokeID != -1;
  SqlStatement query(m_pDB, byLayer ? (byStroke ? kBoundsLayerStroke : kBoundsLayer)
                                    : (byStroke ? kBoundsStroke : kBoundsAll));
  int index = 1;
  if (byLayer) query.bind(index++, layerID);
  // Placeholder numbers shift with the filters: a stroke alone binds to 1, and a stroke with a
  // layer binds to 2.
  if (byStroke) query.bind(index, strokeID);
  return readBounds(query, minX, minY, maxX, maxY);
}

// A stroke with no rows reads as all-zero bounds.
int CDatabase::GetStrokeBounds(int strokeID, int& minX, int& minY, int& maxX, int& maxY) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  SqlStatement query(m_pDB,
                     "SELECT MIN(PosX) AS MINPosX, MIN(PosY) AS MINPosY, MAX(PosX) AS MAXPosX,"
                     "MAX(PosY) AS MAXPosY FROM StrokesDataInfo WHERE StrokeID = ?");
  query.bind(1, strokeID);
  return readBounds(query, minX, minY, maxX, maxY);
}

int CDatabase::GetMaxStrokeID(int layerID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  if (layerID == -1) return QueryInt("SELECT MAX(StrokeID) AS MAXVALUE FROM StrokesDataInfo", {}, 0);
  // Matching StrokeID against the maximum returns no row when the layer has none, because MAX then
  // gives NULL.
  return QueryInt(
      "SELECT StrokeID FROM  StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) AS MAXVALUE "
      "FROM StrokesDataInfo where layerID = ?)",
      {layerID}, -1);
}

int CDatabase::GetMinStrokeID(int layerID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  if (layerID == -1) return QueryInt("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo", {}, 0);
  return QueryInt("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo where layerID = ?",
                  {layerID}, 0);
}

int CDatabase::GetLayerOfStroke(int strokeID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  // When the stroke spans several layers, the query does not fix which row's layer is returned.
  return QueryInt("SELECT layerID FROM StrokesDataInfo WHERE StrokeID = ? ", {strokeID}, -1);
}

int CDatabase::GetPrevStrokeOfLayer(int strokeID, int layerID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  // The nearest earlier stroke of the layer. With none, MAX gives NULL.
  return QueryInt("SELECT MAX(StrokeID) FROM StrokesDataInfo WHERE StrokeID < ? AND layerID = ?",
                  {strokeID, layerID}, 0);
}

int CDatabase::GetNextStrokeOfLayer(int strokeID, int layerID) {
  if (!m_pDB || !WaitCellsStored()) return -1;
  // The nearest later stroke of the layer. With none, MIN gives NULL.
  return QueryInt("SELECT MIN(StrokeID) FROM StrokesDataInfo WHERE StrokeID > ? AND layerID = ?",
                  {strokeID, layerID}, 0);
}
