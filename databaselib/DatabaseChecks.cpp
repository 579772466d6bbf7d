// What opening a file checks before it uses anything stored in it: that it is a painting
// document at all, and that the numbers it stores lie within the limits of StoredNumbers.h.
// Each check reads an index or the small rows of a table, never a cell's pixels.

#include <sqlite3.h>

#include <cmath>
#include <string>

#include "Database.h"
#include "SqlStatement.h"
#include "StoredNumbers.h"

using namespace storednumbers;

namespace {

struct ColumnLimit {
  const char* sql;  // SELECT MIN(column), MAX(column) FROM table: fixed texts, nothing formatted
  const char* what;
  double limit;     // both ends within -limit..limit
};

const ColumnLimit kColumnLimits[] = {
    {"SELECT MIN(StrokeID), MAX(StrokeID) FROM StrokesDataInfo", "a cell's stroke id", double(kMaxId)},
    {"SELECT MIN(layerID), MAX(layerID) FROM StrokesDataInfo", "a cell's layer id", double(kMaxId)},
    {"SELECT MIN(posX), MAX(posX) FROM StrokesDataInfo", "a cell's column", double(kMaxCoordinate)},
    {"SELECT MIN(posY), MAX(posY) FROM StrokesDataInfo", "a cell's row", double(kMaxCoordinate)},
    {"SELECT MIN(EventIndex), MAX(EventIndex) FROM EventDataInfo", "an event index", double(kMaxId)},
    {"SELECT MIN(StrokeID), MAX(StrokeID) FROM EventDataInfo", "an event's stroke id", double(kMaxId)},
    {"SELECT MIN(Time), MAX(Time) FROM EventDataInfo", "an event's time", kMaxEventValue},
    {"SELECT MIN(Para1), MAX(Para1) FROM EventDataInfo", "an event's first value", kMaxEventValue},
    {"SELECT MIN(Para2), MAX(Para2) FROM EventDataInfo", "an event's second value", kMaxEventValue},
    {"SELECT MIN(Para3), MAX(Para3) FROM EventDataInfo", "an event's third value", kMaxEventValue},
    {"SELECT MIN(Para4), MAX(Para4) FROM EventDataInfo", "an event's fourth value", kMaxEventValue},
    {"SELECT MIN(Para5), MAX(Para5) FROM EventDataInfo", "an event's fifth value", kMaxEventValue},
    {"SELECT MIN(Para6), MAX(Para6) FROM EventDataInfo", "an event's sixth value", kMaxEventValue},
    {"SELECT MIN(Para7), MAX(Para7) FROM EventDataInfo", "an event's seventh value", kMaxEventValue},
    {"SELECT MIN(Para8), MAX(Para8) FROM EventDataInfo", "an event's eighth value", kMaxEventValue},
    {"SELECT MIN(Para9), MAX(Para9) FROM EventDataInfo", "an event's ninth value", kMaxEventValue},
    {"SELECT MIN(layerID), MAX(layerID) FROM Layer", "a layer id", double(kMaxId)},
    {"SELECT MIN(nOffsetX), MAX(nOffsetX) FROM Layer", "a layer's offset", double(kMaxCoordinate)},
    {"SELECT MIN(nOffsetY), MAX(nOffsetY) FROM Layer", "a layer's offset", double(kMaxCoordinate)},
    {"SELECT MIN(nLeft), MAX(nLeft) FROM Layer", "a layer's bounds", double(kMaxCoordinate)},
    {"SELECT MIN(nTop), MAX(nTop) FROM Layer", "a layer's bounds", double(kMaxCoordinate)},
    {"SELECT MIN(nWidth), MAX(nWidth) FROM Layer", "a layer's width", double(kMaxLayerSide)},
    {"SELECT MIN(nHeight), MAX(nHeight) FROM Layer", "a layer's height", double(kMaxLayerSide)},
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
  for (const ColumnLimit& limit : kColumnLimits) {
    SqlStatement query(m_pDB, limit.sql);
    if (!query.ok()) return sqlite3_errmsg(m_pDB);
    if (query.step() != SQLITE_ROW) return sqlite3_errmsg(m_pDB);
    if (!withinLimit(query, 0, limit.limit) || !withinLimit(query, 1, limit.limit)) {
      return std::string(limit.what) + " out of range";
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
