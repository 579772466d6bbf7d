#include "Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "DatabaseInternal.h"
#include "SqlStatement.h"

namespace {

// Items stored in one writer transaction, of each kind.
constexpr std::size_t kPassItems = 64;
// Stored cell buffers kept for reuse (8 MiB).
constexpr std::size_t kSpareCells = 512;

std::mutex g_hookMutex;
CDatabase::TestHook g_hook;

const char* const kInsertCell =
    "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, getData) "
    "VALUES(?,?,?,?,?);";
const char* const kInsertEvent =
    "INSERT OR REPLACE INTO EventDataInfo(EventIndex, Time, EventClass, StrokeID , FileName, "
    "Para1, Para2, Para3, Para4, Para5, Para6, Para7, Para8,Para9, FileNameFrom) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

}  // namespace

namespace dbinternal {

void callHook(std::string_view point) {
  CDatabase::TestHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  if (hook) hook(point);
}

}  // namespace dbinternal

void CDatabase::SetTestHook(TestHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hook);
}

void CDatabase::ConfigureSqlite() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_shutdown();
    sqlite3_config(SQLITE_CONFIG_SERIALIZED);
    // Document paths are plain file names, never "file:" URIs.
    sqlite3_config(SQLITE_CONFIG_URI, 0);
    sqlite3_initialize();
  });
}

CDatabase::CDatabase(const std::string& path, int cacheSizePages) {
  ConfigureSqlite();
  OpenDB(path, cacheSizePages);
}

CDatabase::~CDatabase() { CloseDB(); }

int CDatabase::OpenDB(const std::string& path, int cacheSizePages) {
  m_szFilePath = path;
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    m_szRefusal = db ? sqlite3_errmsg(db) : "cannot read";
    sqlite3_close(db);
    return -1;
  }
  // Documents come from users: nothing planted in a file may run side effects on our statements.
  int applied = 0;
  const bool hardened =
      sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &applied) == SQLITE_OK &&
      sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &applied) == SQLITE_OK &&
      sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &applied) == SQLITE_OK;
  if (!hardened) {
    m_szRefusal = sqlite3_errmsg(db);
    sqlite3_close(db);
    return -1;
  }
  sqlite3_busy_timeout(db, 2000);
  execSql(db, "PRAGMA synchronous = OFF");
  // Pragmas take no bound values: the one number is formatted in.
  const std::string cacheSize = "PRAGMA cache_size = " + std::to_string(cacheSizePages);
  execSql(db, cacheSize.c_str());

  m_pDB = db;
  if (!UpgradeSchema()) {
    sqlite3_close(db);
    m_pDB = nullptr;
    return -1;
  }
  m_bExit = false;
  m_hWriterThread = std::thread(&CDatabase::WriterThreadProc, this);
  return 0;
}

void CDatabase::CloseDB() {
  if (!m_pDB) return;
  WaitQueuesEmpty();
  {
    std::lock_guard lock(m_mutexQueue);
    m_bExit = true;
  }
  m_cvWork.notify_all();
  if (m_hWriterThread.joinable()) m_hWriterThread.join();
  sqlite3_close(m_pDB);
  m_pDB = nullptr;
}

// ---- write-behind ------------------------------------------------------------------------------

int CDatabase::AddCellToQueue(const std::uint8_t* pixels, int posX, int posY, int strokeID,
                              int layerID) {
  if (!m_pDB || !pixels) return -1;
  const STROKE_POS key{strokeID, posX, posY};
  std::shared_ptr<CellBytes> buffer;
  {
    std::lock_guard lock(m_mutexQueue);
    auto it = m_mapCellQueue.find(key);
    if (it != m_mapCellQueue.end() && it->second.pData.use_count() == 1) {
      std::memcpy(it->second.pData->data(), pixels, kCellBytes);
      return 0;
    }
    if (!m_freeCells.empty()) {
      buffer = std::move(m_freeCells.back());
      m_freeCells.pop_back();
    }
  }
  // A new copy, or one beside the copy the writer is storing, is filled outside the lock.
  if (!buffer) buffer = std::make_shared<CellBytes>();
  std::memcpy(buffer->data(), pixels, kCellBytes);
  {
    std::lock_guard lock(m_mutexQueue);
    auto [it, inserted] = m_mapCellQueue.try_emplace(key);
    if (inserted) it->second.layerID = layerID;  // a queued copy keeps its layer id
    it->second.pData = std::move(buffer);
  }
  m_cvWork.notify_one();
  return 0;
}

int CDatabase::AddEvent(const myeventinfo& event) {
  if (!m_pDB) return -1;
  {
    std::lock_guard lock(m_mutexQueue);
    m_listEventQueue.push_back(event);
  }
  m_cvWork.notify_one();
  return 0;
}

int CDatabase::WaitQueuesEmpty() {
  std::unique_lock lock(m_mutexQueue);
  m_cvStored.wait(lock, [this] { return m_mapCellQueue.empty() && m_listEventQueue.empty(); });
  return 1;
}

void CDatabase::WaitEventsStored() {
  std::unique_lock lock(m_mutexQueue);
  m_cvStored.wait(lock, [this] { return m_listEventQueue.empty(); });
}

bool CDatabase::IsQueueEmpty() {
  std::lock_guard lock(m_mutexQueue);
  return m_mapCellQueue.empty() && m_listEventQueue.empty();
}

void CDatabase::WriterThreadProc() {
  std::vector<PassCell> cells;
  std::vector<myeventinfo> events;
  cells.reserve(kPassItems);
  events.reserve(kPassItems);
  for (;;) {
    {
      std::unique_lock lock(m_mutexQueue);
      m_cvWork.wait(lock, [this] {
        return m_bExit || !m_mapCellQueue.empty() || !m_listEventQueue.empty();
      });
      if (m_mapCellQueue.empty() && m_listEventQueue.empty()) return;  // exit requested
      for (const auto& [key, info] : m_mapCellQueue) {
        if (cells.size() == kPassItems) break;
        cells.push_back({key, info});
      }
      for (const auto& event : m_listEventQueue) {
        if (events.size() == kPassItems) break;
        events.push_back(event);
      }
    }

    StorePass(cells, events);

    {
      // Items leave the queues only now that they are committed; a cell overwritten while
      // in flight holds a new buffer and stays queued.
      std::lock_guard lock(m_mutexQueue);
      for (auto& cell : cells) {
        auto it = m_mapCellQueue.find(cell.key);
        if (it != m_mapCellQueue.end() && it->second.pData == cell.info.pData) {
          m_mapCellQueue.erase(it);
        }
        // Stored buffers are kept for the next cells: their pages are already mapped.
        if (cell.info.pData.use_count() == 1 && m_freeCells.size() < kSpareCells) {
          m_freeCells.push_back(std::move(cell.info.pData));
        }
      }
      for (std::size_t i = 0; i < events.size(); ++i) m_listEventQueue.pop_front();
    }
    cells.clear();
    events.clear();
    m_cvStored.notify_all();
  }
}

void CDatabase::StorePass(const std::vector<PassCell>& cells,
                          const std::vector<myeventinfo>& events) {
  std::lock_guard writeLock(m_mutexWrite);
  const bool inTransaction = execSql(m_pDB, "BEGIN TRANSACTION;");
  if (!cells.empty()) {
    SqlStatement insert(m_pDB, kInsertCell);
    for (const auto& cell : cells) {
      if (insert.ok()) {
        insert.bind(1, cell.key.StrokeID).bind(2, cell.key.posX).bind(3, cell.key.posY);
        insert.bind(4, cell.info.layerID).bindStaticBlob(5, cell.info.pData->data(), kCellBytes);
      }
      if (!insert.ok() || !insert.run()) {
        std::printf("database: storing cell (%d, %d) of stroke %d failed: %s\n", cell.key.posX,
                    cell.key.posY, cell.key.StrokeID, sqlite3_errmsg(m_pDB));
      }
      if (insert.ok()) insert.reset();
    }
  }
  for (const auto& event : events) {
    if (!InsertEvent(event)) {
      std::printf("database: storing event %d failed: %s\n", event.EventIndex,
                  sqlite3_errmsg(m_pDB));
    }
  }
  dbinternal::callHook(kHookWriterPass);
  if (inTransaction && !execSql(m_pDB, "COMMIT;")) {
    std::printf("database: committing %zu cells and %zu events failed: %s\n", cells.size(),
                events.size(), sqlite3_errmsg(m_pDB));
    execSql(m_pDB, "ROLLBACK;");
  }
}

bool CDatabase::InsertEvent(const myeventinfo& event) {
  SqlStatement insert(m_pDB, kInsertEvent);
  if (!insert.ok()) return false;
  insert.bind(1, event.EventIndex).bind(2, static_cast<double>(event.Time));
  insert.bind(3, event.EventClass).bind(4, event.StrokeID).bind(5, event.FileName);
  for (int i = 0; i < 9; ++i) insert.bind(6 + i, static_cast<double>(event.*kEventParas[i]));
  insert.bind(15, event.FileNameFrom);
  return insert.run();
}

// ---- statement helpers -------------------------------------------------------------------------

int CDatabase::QueryInt(const char* sql, std::initializer_list<int> values, int whenNone) {
  SqlStatement query(m_pDB, sql);
  if (!query.ok()) return -1;
  int index = 1;
  for (int value : values) query.bind(index++, value);
  const int rc = query.step();
  if (rc == SQLITE_ROW) return query.isNull(0) ? whenNone : query.columnInt(0);
  return rc == SQLITE_DONE ? whenNone : -1;
}

int CDatabase::RunWrite(const char* sql, std::initializer_list<int> values) {
  if (!m_pDB) return -1;
  std::lock_guard writeLock(m_mutexWrite);
  SqlStatement statement(m_pDB, sql);
  if (!statement.ok()) return -1;
  int index = 1;
  for (int value : values) statement.bind(index++, value);
  return statement.run() ? 0 : -1;
}
