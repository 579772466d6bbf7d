// What opening a file checks before it uses anything stored in it: that it is a painting
// document at all, and that the numbers it stores lie within the limits of StoredNumbers.h.
// Each check reads an index or the small rows of a table, never a cell's pixels.

#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

#include "Database.h"
#include "SqlStatement.h"
#include "StoredNumbers.h"

using namespace storednumbers;

namespace {

struct ColumnLimit {
  const char* what;
  double limit;  // within -limit..limit
};

// Each statement gives one end (or both) of a column, answered from an index or the row ids
// where SQLite can (a lone MIN or MAX), so that no check reads a cell's pixels or every event.
// Event values are not checked here: they become integers only through the clamping
// conversions of StoredNumbers.h. Fixed texts: nothing is formatted into them.
struct TableLimits {
  const char* sql;
  std::vector<ColumnLimit> columns;  // one a result column
};

const double kId = double(kMaxId), kCoordinate = double(kMaxCoordinate);

const TableLimits kTableLimits[] = {
    {"SELECT MIN(StrokeID) FROM StrokesDataInfo", {{"a cell's stroke id", kId}}},
    {"SELECT MAX(StrokeID) FROM StrokesDataInfo", {{"a cell's stroke id", kId}}},
    {"SELECT MIN(layerID) FROM StrokesDataInfo", {{"a cell's layer id", kId}}},
    {"SELECT MAX(layerID) FROM StrokesDataInfo", {{"a cell's layer id", kId}}},
    {"SELECT MIN(posX) FROM StrokesDataInfo", {{"a cell's column", kCoordinate}}},
    {"SELECT MAX(posX) FROM StrokesDataInfo", {{"a cell's column", kCoordinate}}},
    {"SELECT MIN(posY), MAX(posY) FROM StrokesDataInfo", {{"a cell's row", kCoordinate}, {"a cell's row", kCoordinate}}},
    {"SELECT MIN(EventIndex) FROM EventDataInfo", {{"an event index", kId}}},
    {"SELECT MAX(EventIndex) FROM EventDataInfo", {{"an event index", kId}}},
    {"SELECT MIN(StrokeID), MAX(StrokeID) FROM EventDataInfo",
     {{"an event's stroke id", kId}, {"an event's stroke id", kId}}},
    {"SELECT MIN(layerID), MAX(layerID), MIN(nOffsetX), MAX(nOffsetX), MIN(nOffsetY), "
     "MAX(nOffsetY), MIN(nLeft), MAX(nLeft), MIN(nTop), MAX(nTop), MIN(nWidth), MAX(nWidth), "
     "MIN(nHeight), MAX(nHeight) FROM Layer",
     {{"a layer id", kId},
      {"a layer id", kId},
      {"a layer's offset", kCoordinate},
      {"a layer's offset", kCoordinate},
      {"a layer's offset", kCoordinate},
      {"a layer's offset", kCoordinate},
      {"a layer's bounds", kCoordinate},
      {"a layer's bounds", kCoordinate},
      {"a layer's bounds", kCoordinate},
      {"a layer's bounds", kCoordinate},
      {"a layer's width", double(kMaxLayerSide)},
      {"a layer's width", double(kMaxLayerSide)},
      {"a layer's height", double(kMaxLayerSide)},
      {"a layer's height", double(kMaxLayerSide)}}},
};

// A number SQLite gives for a column end: NULL (an empty table) passes; text or a blob sorts
// above every number and never passes.
bool withinLimit(const SqlStatement& query, int column, double limit) {
  const int type = sqlite3_column_type(query.get(), column);
  if (type == SQLITE_NULL) return true;
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
  const double v = query.columnDouble(column);
  return std::isfinite(v) && std::fabs(v) <= limit;
}

}  // namespace

bool CDatabase::HoldsNoDocumentTables() {
  SqlStatement query(m_pDB,
                     "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN "
                     "('Layer','StrokesDataInfo','EventDataInfo')");
  SqlStatement any(m_pDB, "SELECT COUNT(*) FROM sqlite_master");
  if (!query.ok() || !any.ok() || query.step() != SQLITE_ROW || any.step() != SQLITE_ROW) {
    return false;
  }
  return query.columnInt(0) == 0 && any.columnInt(0) > 0;
}

std::string CDatabase::CheckStoredNumbers() {
  for (const TableLimits& table : kTableLimits) {
    SqlStatement query(m_pDB, table.sql);
    if (!query.ok() || query.step() != SQLITE_ROW) return sqlite3_errmsg(m_pDB);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const ColumnLimit& column = table.columns[i];
      if (!withinLimit(query, static_cast<int>(i), column.limit)) {
        return std::string(column.what) + " out of range";
      }
    }
  }
  // A picture layer's pixels come to memory whole when it is shown.
  SqlStatement layers(m_pDB,
                      "SELECT COUNT(*) FROM Layer WHERE nWidth < 0 OR nHeight < 0 OR "
                      "nWidth * nHeight > ?");
  if (!layers.ok()) return sqlite3_errmsg(m_pDB);
  layers.bind(1, static_cast<double>(kMaxLayerPixels));
  if (layers.step() != SQLITE_ROW) return sqlite3_errmsg(m_pDB);
  if (layers.columnInt(0) != 0) return "a layer's size out of range";
  return CheckPictureLayerSizes();
}

// A picture layer is made from its own cells, so it is never larger than they reach. A small
// one passes either way (its cells may all be clear); a large one whose cells do not reach its
// size would only make opening the file allocate and upload pixels that were never stored.
std::string CDatabase::CheckPictureLayerSizes() {
  SqlStatement large(m_pDB,
                     "SELECT layerID, nWidth, nHeight FROM Layer WHERE layerType = 2 AND "
                     "nWidth * nHeight > ?");
  SqlStatement reach(m_pDB,
                     "SELECT MIN(posX), MAX(posX), MIN(posY), MAX(posY) FROM StrokesDataInfo "
                     "WHERE layerID = ?");
  if (!large.ok() || !reach.ok()) return sqlite3_errmsg(m_pDB);
  large.bind(1, static_cast<double>(kSmallPictureLayerPixels));
  int rc;
  while ((rc = large.step()) == SQLITE_ROW) {
    reach.bind(1, large.columnInt(0));
    if (reach.step() != SQLITE_ROW) return sqlite3_errmsg(m_pDB);
    // Cell positions are already within range: these products cannot overflow.
    const std::int64_t columns =
        reach.isNull(0) ? 0 : std::int64_t(reach.columnInt(1)) - reach.columnInt(0) + 1;
    const std::int64_t rows =
        reach.isNull(2) ? 0 : std::int64_t(reach.columnInt(3)) - reach.columnInt(2) + 1;
    if (large.columnInt(1) > columns * 64 || large.columnInt(2) > rows * 64) {
      return "a picture layer is larger than its cells";
    }
    reach.reset();
  }
  if (rc != SQLITE_DONE) return sqlite3_errmsg(m_pDB);
  return {};
}
