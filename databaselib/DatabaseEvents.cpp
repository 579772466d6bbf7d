// The event log, the layer rows and the text-layer queries that read the log.

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

#include "Database.h"
#include "StoredNumbers.h"
#include "SqlStatement.h"

namespace {

// Every event read selects these columns in this order.
#define EVENT_COLUMNS                                                                      \
  "SELECT EventIndex, Time, EventClass, StrokeID, Para1, Para2, Para3, Para4, Para5, Para6, " \
  "Para7, Para8, Para9, FileName, FileNameFrom FROM EventDataInfo "

// Fills event from a row read with EVENT_COLUMNS, by position: columns 4 to 12 go, in order, to
// the nine members that kEventParas points at. Time and the Para values are narrowed from the
// stored double to float.
void readEventRow(const SqlStatement& row, myeventinfo& event) {
  event.EventIndex = row.columnInt(0);
  event.Time = static_cast<float>(row.columnDouble(1));
  event.EventClass = row.columnInt(2);
  event.StrokeID = row.columnInt(3);
  for (int i = 0; i < 9; ++i) event.*kEventParas[i] = static_cast<float>(row.columnDouble(4 + i));
  event.FileName = row.columnText(13);
  event.FileNameFrom = row.columnText(14);
}

// readLayerRow reads by position, so this column order and its reads must change together.
#define LAYER_COLUMNS                                                                        \
  "SELECT layerID , layerType, dOrder ,bVisible ,nOffsetX ,nOffsetY ,nAlpha ,nMethod, bActive, " \
  "bDelete, nLeft, nTop, nWidth, nHeight FROM Layer "

sk_layer_info readLayerRow(const SqlStatement& row) {
  sk_layer_info layer;
  layer.layerID = row.columnInt(0);
  layer.layerType = row.columnInt(1);
  layer.dOrder = row.columnDouble(2);
  layer.bVisible = row.columnInt(3);
  layer.nOffsetX = row.columnInt(4);
  layer.nOffsetY = row.columnInt(5);
  layer.nAlpha = row.columnInt(6);
  layer.nMethod = row.columnInt(7);
  layer.bActive = row.columnInt(8);
  layer.bDelete = row.columnInt(9);
  layer.nLeft = row.columnInt(10);
  layer.nTop = row.columnInt(11);
  layer.nWidth = row.columnInt(12);
  layer.nHeight = row.columnInt(13);
  return layer;
}

// Events of this class are passed over when skipPoints is set.
constexpr int kPointEventClass = 5;
constexpr int kBackgroundEventClass = 6;
// For the three text classes, Para1 holds the layer id that GetMaxEventFromClass matches.
constexpr int kTextFontClass = 60;
constexpr int kTextClass = 61;
constexpr int kTextFormatClass = 62;

}  // namespace

// ---- event log ---------------------------------------------------------------------------------

int CDatabase::ReadEvent(const char* sql, std::initializer_list<int> values, myeventinfo& event) {
  // Returns -1 when the read fails. When nothing matches, event is left as passed and its own
  // EventIndex is returned, so a caller can preset one to tell "none" apart.
  std::vector<myeventinfo> events;
  if (ReadEvents(sql, values, events) != 0) return -1;
  if (!events.empty()) event = std::move(events.front());
  return event.EventIndex;
}

// Newest event strictly below eventIndex, or, with skipPoints, the newest below it that is not a
// point. Example: index 6 of class 2 and index 7 of class 5, eventIndex 8: 7 without skipping, 6
// with it.
int CDatabase::GetLastEventInfo(myeventinfo& event, int eventIndex, bool skipPoints) {
  if (skipPoints) {
    return ReadEvent(EVENT_COLUMNS
                     "WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo "
                     "WHERE EventIndex <? AND EventClass <> ?) ",
                     {eventIndex, kPointEventClass}, event);
  }
  return ReadEvent(EVENT_COLUMNS
                   "WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo "
                   "WHERE EventIndex <?) ",
                   {eventIndex}, event);
}

// With skipPoints the smallest index above eventIndex that is not a point is taken. Without it,
// only the index exactly one above is read.
int CDatabase::GetNextEventInfo(myeventinfo& event, int eventIndex, bool skipPoints) {
  if (skipPoints) {
    return ReadEvent(EVENT_COLUMNS
                     "WHERE EventIndex = (SELECT MIN(EventIndex) AS MINVALUE FROM EventDataInfo "
                     "WHERE EventIndex >? AND EventClass <> ?) ",
                     {eventIndex, kPointEventClass}, event);
  }
  return ReadEvent(EVENT_COLUMNS "WHERE EventIndex = ? ", {eventIndex + 1}, event);
}

int CDatabase::ReadEvents(const char* sql, std::initializer_list<int> values,
                          std::vector<myeventinfo>& events) {
  // Reads only after WaitEventsStored returns true, and fails with -1 otherwise.
  if (!m_pDB || !WaitEventsStored()) return -1;
  SqlStatement query(m_pDB, sql);
  if (!query.ok()) return -1;
  int index = 1;
  // Values are bound to the ? placeholders in the order given, starting at 1.
  for (int value : values) query.bind(index++, value);
  int rc;
  // Rows are appended to what events already holds. Rows read before a step fails stay there,
  // though -1 is returned.
  while ((rc = query.step()) == SQLITE_ROW) {
    myeventinfo event;
    readEventRow(query, event);
    events.push_back(std::move(event));
  }
  return rc == SQLITE_DONE ? 0 : -1;
}

int CDatabase::GetEventsAfter(int eventIndex, int limit, std::vector<myeventinfo>& events) {
  // Unlike GetAllSetBackgroundEvents, the vector is cleared first. At most limit events above
  // eventIndex are returned, oldest first.
  events.clear();
  return ReadEvents(EVENT_COLUMNS "WHERE EventIndex > ? ORDER BY EventIndex LIMIT ?",
                    {eventIndex, limit}, events);
}

// Returns 0 with event filled, -1 when no event matches and -2 on failure. A para1 of -1 or a
// strokeID of -1 leaves that filter out.
int CDatabase::GetMaxEventFromClass(myeventinfo& event, int eventClass, float para1,
                                    int strokeID) {
  if (!m_pDB || !WaitEventsStored()) return -2;
  const bool byPara = para1 != -1.0f;
  const bool byStroke = strokeID != -1;
#define NEWEST_OF_CLASS                                                                      \
  EVENT_COLUMNS "WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo " \
                "WHERE EventClass = ? "
  // One of four fixed texts. Placeholders are bound in the order class, Para1 low bound, Para1
  // high bound, stroke.
  const char* sql = byPara ? (byStroke ? NEWEST_OF_CLASS "AND Para1 > ? AND Para1 < ? AND StrokeID = ?  ) "
                                       : NEWEST_OF_CLASS "AND Para1 > ? AND Para1 < ? ) ")
                           : (byStroke ? NEWEST_OF_CLASS "AND StrokeID = ?  ) " : NEWEST_OF_CLASS ") ");
#undef NEWEST_OF_CLASS
  SqlStatement query(m_pDB, sql);
  if (!query.ok()) return -2;
  int index = 1;
  query.bind(index++, eventClass);
  if (byPara) {
    const double p = static_cast<double>(para1);
    // Para1 is matched within 0.001 either side rather than by equality. Example: para1 3 matches
    // stored values strictly between 2.999 and 3.001.
    query.bind(index, p - 0.001).bind(index + 1, p + 0.001);
    index += 2;
  }
  if (byStroke) query.bind(index, strokeID);
  const int rc = query.step();
  // When nothing matches, the inner MAX is NULL, the outer WHERE matches no row and step ends with
  // DONE, giving -1.
  if (rc == SQLITE_ROW) {
    readEventRow(query, event);
    return 0;
  }
  return rc == SQLITE_DONE ? -1 : -2;
}

int CDatabase::GetAllSetBackgroundEvents(std::vector<myeventinfo>& events) {
  return ReadEvents(EVENT_COLUMNS "WHERE EventClass = ? ORDER BY EventIndex",
                    {kBackgroundEventClass}, events);
}

int CDatabase::GetMaxEventIndex() {
  if (!m_pDB || !WaitEventsStored()) return -1;
  return QueryInt("SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo", {}, 0);
}

int CDatabase::GetMaxEventOfStroke(int strokeID) {
  if (!m_pDB || !WaitEventsStored()) return -1;
  return QueryInt("SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo WHERE StrokeID = ?",
                  {strokeID}, 0);
}

int CDatabase::GetStrokeOfEvent(int eventIndex) {
  if (!m_pDB || !WaitEventsStored()) return -1;
  return QueryInt("SELECT StrokeID FROM EventDataInfo WHERE EventIndex = ?", {eventIndex}, -1);
}

int CDatabase::GetEventClass(int eventIndex) {
  if (!m_pDB || !WaitEventsStored()) return -1;
  return QueryInt("SELECT EventClass FROM EventDataInfo WHERE EventIndex = ?", {eventIndex}, -1);
}

// Highest stroke among stroke-ended (11) and layer-copied (31) events at or before eventIndex.
int CDatabase::GetMaxStrokeOfClasses(int eventIndex) {
  if (!m_pDB || !WaitEventsStored()) return -1;
  // Stroke ended (11) and layer copied (31).
  return QueryInt(
      "SELECT MAX(StrokeID) FROM EventDataInfo WHERE EventIndex <= ? AND (EventClass = 11 OR "
      "EventClass = 31)",
      {eventIndex}, 0);
}

// Lowest stroke of a class 10, 31 or 41 event after eventIndex. INT32_MAX stands for "none", so a
// test of the form "stroke below it" holds for every stroke.
int CDatabase::GetMinStrokeOfRedoTail(int eventIndex) {
  if (!m_pDB || !WaitEventsStored()) return -1;
  SqlStatement query(m_pDB,
                     "SELECT MIN(StrokeID) FROM EventDataInfo WHERE EventIndex > ? AND "
                     "(EventClass = 10 OR EventClass = 31 OR EventClass = 41)");
  if (query.ok()) {
    query.bind(1, eventIndex);
    const int rc = query.step();
    // MIN over no rows still yields one row holding NULL, which is mapped to INT32_MAX like DONE.
    if (rc == SQLITE_ROW) return query.isNull(0) ? INT32_MAX : query.columnInt(0);
    if (rc == SQLITE_DONE) return INT32_MAX;
  }
  std::printf("Error4:%s\n", sqlite3_errmsg(m_pDB));
  return -1;
}

int CDatabase::DeleteEventsAbove(int eventIndex) {
  if (!m_pDB || !WaitEventsStored()) return -1;
  return RunWrite("DELETE FROM EventDataInfo WHERE EventIndex > ?", {eventIndex});
}

int CDatabase::DeleteEventsAboveExcept(int eventIndex) {
  if (!m_pDB || !WaitEventsStored()) return -1;
  // The brush events (3, 7, 8) and class 4 survive a cut.
  return RunWrite(
      "DELETE FROM EventDataInfo WHERE EventIndex > ? AND EventClass != 3 AND EventClass != 4 "
      "AND EventClass != 7 AND EventClass != 8",
      {eventIndex});
}

// Every stroke id above strokeID collapses into strokeID itself. Example: with strokeID 4, strokes
// 5 and 9 both become 4.
int CDatabase::RenumberStrokesAbove(int strokeID) {
  if (!m_pDB || !WaitEventsStored()) return -1;
  return RunWrite("UPDATE EventDataInfo SET StrokeID = ? WHERE StrokeID > ?", {strokeID, strokeID});
}

// Renumbers only when the stroke's newest event is not the newest event overall. The results of
// both writes are ignored and 0 is always returned.
int CDatabase::TruncateAfterEvent(int eventIndex) {
  DeleteEventsAboveExcept(eventIndex);
  if (GetMaxEventOfStroke(eventIndex) != GetMaxEventIndex()) RenumberStrokesAbove(eventIndex);
  return 0;
}

// Removes the events of strokes below strokeID, apart from the kept classes.
int CDatabase::PurgeOldEvents(int strokeID) {
  if (!m_pDB || !WaitEventsStored()) return -1;
  // Layer, background and brush settings (1, 2, 3, 6, 7, 9) outlive the purge.
  return RunWrite(
      "DELETE FROM EventDataInfo WHERE StrokeID < ? AND EventClass != 1 AND EventClass != 2 AND "
      "EventClass != 6 AND EventClass != 9 AND EventClass != 3 AND EventClass != 7",
      {strokeID});
}

// ---- layer rows --------------------------------------------------------------------------------

bool CDatabase::StoreLayerRow(const sk_layer_info& layer) {
  // Writes the row at once under the write mutex, without the queue, inside whatever transaction
  // is open.
  std::lock_guard writeLock(m_mutexWrite);
  return InsertRow(layer);
}

int CDatabase::WriteLayerInfo(const sk_layer_info& layer) {
  if (!m_pDB) return -1;
  // Only queues the row. ReadLayerInfo, ReadStoredLayerRow and GetMaxLayerIDBelow see it before it
  // is stored.
  QueueRow(layer);
  return 0;
}

int CDatabase::SetLayerDeleted(int flag, int layerID) {
  if (!m_pDB) return -1;
  sk_layer_info row;
  // Like an UPDATE, nothing for a layer without a row.
  if (ReadStoredLayerRow(layerID, row) != 0) return 0;
  row.bDelete = flag;
  QueueRow(row);
  return 0;
}

void CDatabase::DropQueuedRows(int layerID) {
  {
    std::lock_guard lock(m_mutexQueue);
    // A negative id drops every queued row.
    if (layerID < 0)
      m_mapRowQueue.clear();
    else
      m_mapRowQueue.erase(layerID);
  }
  // The queues may be empty now: a waiter must not wait for a pass that will not come.
  m_cvStored.notify_all();
}

int CDatabase::DeleteAllLayers() {
  if (!m_pDB) return -1;
  // The queued rows are dropped before the delete, so ReadLayerInfo's merge does not bring back a
  // row the delete removed.
  DropQueuedRows(-1);
  return RunWrite("DELETE FROM Layer", {});
}

int CDatabase::DeleteLayerRow(int layerID) {
  if (!m_pDB) return -1;
  DropQueuedRows(layerID);
  return RunWrite("DELETE FROM Layer WHERE layerID = ?", {layerID});
}

int CDatabase::ReadLayerInfo(int layerID, std::vector<sk_layer_info>& layers) {
  if (!m_pDB) return -1;
  // The queued rows first: taken after the query, a row the writer stored in between would be in
  // neither, and the query's older row would stand.
  std::map<int, sk_layer_info> queuedRows;
  {
    std::lock_guard lock(m_mutexQueue);
    for (const auto& [id, queued] : m_mapRowQueue)
      if (layerID < 0 || id == layerID) queuedRows[id] = queued.row;
  }
  // A negative layerID reads every undeleted layer in id order; otherwise only that one.
  SqlStatement query(m_pDB, layerID < 0
                                ? LAYER_COLUMNS "where bDelete = 0 ORDER BY layerID"
                                : LAYER_COLUMNS "where layerID = ? AND bDelete = 0");
  if (!query.ok()) return -1;
  if (layerID >= 0) query.bind(1, layerID);
  std::map<int, sk_layer_info> rows;
  int rc;
  while ((rc = query.step()) == SQLITE_ROW) {
    const sk_layer_info row = readLayerRow(query);
    rows[row.layerID] = row;
  }
  if (rc != SQLITE_DONE) return -1;
  // Rows that were queued are the newest.
  for (const auto& [id, row] : queuedRows) {
    if (row.bDelete == 0)
      rows[id] = row;
    else
      rows.erase(id);
  }
  layers.clear();
  // The map keeps the result in ascending layerID order.
  for (auto& [id, row] : rows) layers.push_back(row);
  // An empty result counts as failure, even when the query succeeded.
  return layers.empty() ? -1 : 0;
}

int CDatabase::ReadStoredLayerRow(int layerID, sk_layer_info& row) {
  if (!m_pDB) return -1;
  {
    std::lock_guard lock(m_mutexQueue);
    // A queued row wins. Neither source is filtered on bDelete, unlike ReadLayerInfo.
    if (const sk_layer_info* queued = QueuedRowLocked(layerID)) {
      row = *queued;
      return 0;
    }
  }
  SqlStatement query(m_pDB, LAYER_COLUMNS "where layerID = ?");
  if (!query.ok()) return -1;
  query.bind(1, layerID);
  // No such row and a failed step both give -1.
  if (query.step() != SQLITE_ROW) return -1;
  row = readLayerRow(query);
  return 0;
}

int CDatabase::GetMaxLayerIDBelow() {
  if (!m_pDB) return -1;
  SqlStatement query(m_pDB, "SELECT MAX(layerID) FROM Layer where layerID < ?");
  if (!query.ok()) {
    std::printf("Error4:%s\n", sqlite3_errmsg(m_pDB));
    return -1;
  }
  // Only ids below kSelectionLayerID count, queued ones included. With none at all, 0 is returned.
  query.bind(1, kSelectionLayerID);
  int greatest = 0;
  {
    // The queue before the query, as ReadLayerInfo reads it.
    std::lock_guard lock(m_mutexQueue);
    for (const auto& [id, queued] : m_mapRowQueue)
      if (id < kSelectionLayerID && id > greatest) greatest = id;
  }
  // MAX over no rows is NULL, so the queued maximum stands alone.
  if (query.step() == SQLITE_ROW && !query.isNull(0)) greatest = std::max(greatest, query.columnInt(0));
  return greatest;
}

// ---- text layers -------------------------------------------------------------------------------

int CDatabase::TEXT_GetText(std::string& text, int layerID, int strokeID) {
  myeventinfo event;
  // The layer id travels as the Para1 float. A strokeID of -1 matches any stroke.
  const int found = GetMaxEventFromClass(event, kTextClass, static_cast<float>(layerID), strokeID);
  if (found == -2) return -1;
  // No text event yields an empty text and still returns 0.
  text = found == 0 ? event.FileName : std::string();
  return 0;
}

int CDatabase::TEXT_GetFontInfo(std::string& fontFile, int& size, unsigned& charMap, int layerID,
                                int strokeID) {
  myeventinfo event;
  const int found =
      GetMaxEventFromClass(event, kTextFontClass, static_cast<float>(layerID), strokeID);
  if (found == -2) return -1;
  if (found != 0) {
    fontFile.clear();
    // Without a font event, the defaults are an empty file name, size 72 and char map 0.
    size = 72;
    charMap = 0;
    return 0;
  }
  fontFile = event.FileName;
  // Para2 holds the size and Para3 the char map.
  size = storednumbers::eventInt(event.Para2 + 0.001);
  charMap = storednumbers::eventWord(event.Para3 + 0.001);
  return 0;
}

int CDatabase::TEXT_GetFormat(TEXT_DRAWING_FORMAT& format, int layerID, int strokeID) {
  myeventinfo event;
  const int found =
      GetMaxEventFromClass(event, kTextFormatClass, static_cast<float>(layerID), strokeID);
  if (found == -2) return -1;
  // With no format event, format is left as the caller passed it.
  if (found == 0) DecodeTextFormat(event.FileName, format);
  return 0;
}
