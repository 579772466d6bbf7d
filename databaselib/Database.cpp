/*
 * Opens a document's SQLite connection and starts its writer thread, sets up SQLite once for the
 * whole process, runs the process-wide test hook, and provides the integer query and direct-write
 * helpers. Opening goes in a fixed order: open the file, check the document lock, harden and tune
 * the connection, upgrade the schema, and only then keep the lock and start the writer. Any failed
 * step closes the connection, returns -1 and, for all but the upgrade, records a reason in
 * m_szRefusal. Closing does the same work in reverse, after the queues have had a chance to drain.
 */
#include "Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "DatabaseInternal.h"
#include "SqlStatement.h"

namespace {

std::mutex g_hookMutex;
CDatabase::TestHook g_hook;

}  // namespace

namespace dbinternal {

// The hook is copied under the mutex and called outside it, so a hook may call SetTestHook without
// deadlocking.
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
    // sqlite3_config only works while the library is not initialized, so SQLite is shut down first
    // and started again after.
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

std::string CDatabase::OpenRefusal(sqlite3* db, const std::string& path) {
  const int code = sqlite3_extended_errcode(db);
  // The low byte of an extended code is its primary code, so every I/O-error variant lands on
  // SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
      return SystemReason(db, code, path);
    default:
      return sqlite3_errmsg(db);
  }
}

int CDatabase::OpenDB(const std::string& path, int cacheSizePages) {
  m_szFilePath = path;
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // db stays null only when SQLite could not allocate a connection; closing a null handle does
    // nothing.
    m_szRefusal = db ? OpenRefusal(db, path) : "cannot read";
    sqlite3_close(db);
    return -1;
  }
  // Another program's working document stays its own: writing it here would mix two pictures.
  DocumentLock claim(path);
  if (claim.heldElsewhere()) {
    m_szRefusal = "The document is in use by another running program";
    sqlite3_close(db);
    return -1;
  }
  if (!ConfigureConnection(db, cacheSizePages)) {
    m_szRefusal = sqlite3_errmsg(db);
    sqlite3_close(db);
    return -1;
  }
  m_nCachePages = cacheSizePages;
  // m_pDB is set before UpgradeSchema, which is given no connection, and cleared again when the
  // upgrade fails, so IsOpen then reports false.
  m_pDB = db;
  if (!UpgradeSchema()) {
    sqlite3_close(db);
    m_pDB = nullptr;
    return -1;
  }
  // The claim is kept only on success; on any earlier return it is released as it goes out of
  // scope.
  m_documentLocks.push_back(std::move(claim));
  m_bExit = false;
  m_hWriterThread = std::thread(&CDatabase::WriterThreadProc, this);
  return 0;
}

bool CDatabase::ConfigureConnection(sqlite3* db, int cacheSizePages) {
  // Documents come from users: nothing planted in a file may run side effects on our statements.
  int applied = 0;
  // The && chain stops at the first setting SQLite refuses, and the open then fails.
  const bool hardened =
      sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &applied) == SQLITE_OK &&
      sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &applied) == SQLITE_OK &&
      sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &applied) == SQLITE_OK;
  if (!hardened) return false;
  // Waits up to 2000 ms for another connection's lock before a statement returns busy.
  sqlite3_busy_timeout(db, 2000);
  execSql(db, "PRAGMA synchronous = OFF");
  // Pragmas take no bound values: the one number is formatted in.
  const std::string cacheSize = "PRAGMA cache_size = " + std::to_string(cacheSizePages);
  execSql(db, cacheSize.c_str());
  return true;
}

void CDatabase::CloseDB() {
  if (!m_pDB) return;
  CancelOperation();
  // A writer that cannot store what is queued gets one more try; what it still cannot store is
  // lost with the process, and said so.
  if (WaitQueuesEmpty() == 0) {
    std::lock_guard lock(m_mutexQueue);
    std::printf("database: closing with %zu cells, %zu events and %zu layer rows not stored: %s\n",
                m_mapCellQueue.size(), m_listEventQueue.size(), m_mapRowQueue.size(), m_szStoreFailure.c_str());
    std::fflush(stdout);
  }
  {
    std::lock_guard lock(m_mutexQueue);
    // m_bExit is set under the queue mutex before the notify, so a writer checking it in
    // WaitForWork cannot miss the wake-up.
    m_bExit = true;
  }
  m_cvWork.notify_all();
  // The writer is joined before the connection closes, because it still uses the connection.
  // Folders and locks are released only after every connection, retired ones included, is closed.
  if (m_hWriterThread.joinable()) m_hWriterThread.join();
  sqlite3_close(m_pDB);
  m_pDB = nullptr;
  for (sqlite3* retired : m_retiredDBs) sqlite3_close(retired);
  m_retiredDBs.clear();
  m_heldFolders.clear();
  m_documentLocks.clear();
}

// sqlite3_db_readonly returns 1 for read-only, 0 for writable and -1 when there is no "main"
// database, so only 1 counts.
bool CDatabase::IsReadOnly() const { return m_pDB && sqlite3_db_readonly(m_pDB, "main") == 1; }

// ---- statement helpers -------------------------------------------------------------------------

int CDatabase::QueryInt(const char* sql, std::initializer_list<int> values, int whenNone) {
  SqlStatement query(m_pDB, sql);
  if (!query.ok()) return -1;
  int index = 1;
  for (int value : values) query.bind(index++, value);
  const int rc = query.step();
  // A NULL value, such as MAX over no rows, gives whenNone just like no row at all. For example,
  // with whenNone 0 an empty table gives 0, and a failed step gives -1.
  if (rc == SQLITE_ROW) return query.isNull(0) ? whenNone : query.columnInt(0);
  return rc == SQLITE_DONE ? whenNone : -1;
}

int CDatabase::RunWrite(const char* sql, std::initializer_list<int> values) {
  if (!m_pDB) return -1;
  // m_mutexWrite is taken before m_mutexQueue, in the lock order the header sets.
  std::lock_guard writeLock(m_mutexWrite);
  bool inOperation;
  {
    // After a failure the operation's transaction is gone: a write now would stand alone.
    std::lock_guard lock(m_mutexQueue);
    if (m_bOpOpen && m_bOpFailed) return -1;
    inOperation = m_bOpOpen;
  }
  bool prepared = true;
  std::string why;
  // The lambda may run a second time in the document made again, so it prepares and binds a fresh
  // statement on the current m_pDB on each run.
  const int rc = StoreRetryingAfterRemake(inOperation, [&](std::string& why) {
    SqlStatement statement(m_pDB, sql);
    if (!statement.ok()) {
      prepared = false;
      return SQLITE_ERROR;
    }
    int index = 1;
    for (int value : values) statement.bind(index++, value);
    // The connection stays locked from the step through FailureReason, so the error it reads
    // belongs to this statement.
    const dbinternal::ConnectionLock connection(m_pDB);
    const int step = statement.step();
    if (step == SQLITE_DONE) return SQLITE_OK;
    why = FailureReason(step);
    return step;
  }, why);
  if (rc == SQLITE_OK) return 0;
  // Only a statement that prepared and then failed is reported through NoteDirectWriteFailure; a
  // failed prepare returns -1 without it.
  if (prepared) NoteDirectWriteFailure(why);
  return -1;
}
