// The write-behind: the queues, the writer thread, the waits on it and operations.
//
// The writer takes up to kPassItems of each kind of item and stores them, all under m_mutexWrite.
// Outside an operation a pass is its own transaction, and its items leave the queues only once it
// is committed: a pass that fails (a full disk, a file size limit) leaves them queued, and the
// writer tries again after a pause, or at once when somebody waits for them. Inside an operation
// the passes go into the operation's one transaction, which the end of the operation commits; the
// first failure rolls it back, and the operation's owner takes it back.

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Database.h"
#include "DatabaseInternal.h"
#include "FileRefusal.h"
#include "SqlStatement.h"
#include "docapi.h"

using dbinternal::ConnectionLock;

namespace {

// Items stored in one writer pass, of each kind.
constexpr std::size_t kPassItems = 64;
// Stored cell buffers kept for reuse (8 MiB).
constexpr std::size_t kSpareCells = 512;
// A failing writer tries again after this pause, or at once for a waiter.
constexpr auto kRetryPause = std::chrono::seconds(1);

const char* const kInsertCell =
    "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, getData) "
    "VALUES(?,?,?,?,?);";
const char* const kInsertEvent =
    "INSERT OR REPLACE INTO EventDataInfo(EventIndex, Time, EventClass, StrokeID , FileName, "
    "Para1, Para2, Para3, Para4, Para5, Para6, Para7, Para8,Para9, FileNameFrom) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
const char* const kInsertRow =
    "INSERT OR REPLACE INTO Layer(layerID , layerType, dOrder ,bVisible ,nOffsetX ,nOffsetY ,"
    "nAlpha ,nMethod, bActive,bDelete, nLeft, nTop, nWidth, nHeight) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

void rollBackOpenTransaction(sqlite3* db) {
  if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK;");
}

}  // namespace

int dbinternal::commit(sqlite3* db) {
  const int rc = exec(db, "COMMIT;");
  // The journal is deleted last, once the file holds the transaction: one that went with its
  // folder meanwhile leaves it committed all the same.
  if (rc != SQLITE_OK && sqlite3_extended_errcode(db) == SQLITE_IOERR_DELETE_NOENT && sqlite3_get_autocommit(db))
    return SQLITE_OK;
  return rc;
}

// ---- queueing -------------------------------------------------------------------------------------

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

void CDatabase::QueueRow(const sk_layer_info& row) {
  {
    std::lock_guard lock(m_mutexQueue);
    m_mapRowQueue[row.layerID] = QueuedRow{row, ++m_nRowVersions};
  }
  m_cvWork.notify_one();
}

const sk_layer_info* CDatabase::QueuedRowLocked(int layerID) const {
  auto it = m_mapRowQueue.find(layerID);
  return it == m_mapRowQueue.end() ? nullptr : &it->second.row;
}

// ---- waits ----------------------------------------------------------------------------------------

bool CDatabase::StoredLocked(Wait what) const {
  switch (what) {
    case Wait::Cells: return m_mapCellQueue.empty();
    case Wait::Events: return m_listEventQueue.empty();
    case Wait::All: break;
  }
  return m_mapCellQueue.empty() && m_listEventQueue.empty() && m_mapRowQueue.empty();
}

int CDatabase::WaitStored(Wait what) {
  std::unique_lock lock(m_mutexQueue);
  if (m_bOpOpen) {
    // The operation's items go into its transaction as they come; a failed one gets no further.
    m_cvStored.wait(lock, [&] { return StoredLocked(what) || m_bOpFailed; });
    return m_bOpFailed ? 0 : 1;
  }
  if (StoredLocked(what)) return 1;
  // A failing writer is pausing: one more try now, and the wait ends with its result.
  const std::uint64_t tries = m_nFailedTries;
  if (m_bFailing) {
    m_bRetryNow = true;
    m_cvWork.notify_one();
  }
  lock.unlock();
  dbinternal::callHook(kHookWaitBegun);
  lock.lock();
  m_cvStored.wait(lock, [&] { return StoredLocked(what) || m_nFailedTries != tries || m_bOpOpen; });
  return StoredLocked(what) ? 1 : 0;
}

int CDatabase::WaitQueuesEmpty() { return WaitStored(Wait::All); }

bool CDatabase::IsQueueEmpty() {
  std::lock_guard lock(m_mutexQueue);
  return StoredLocked(Wait::All);
}

std::string CDatabase::GetStoreFailure() const {
  std::lock_guard lock(m_mutexQueue);
  return m_szStoreFailure;
}

std::string CDatabase::FailureReason(int code) const {
  // The caller holds the connection's mutex since the statement that failed.
  return SystemReason(m_pDB, code, m_szFilePath);
}

std::string CDatabase::SystemReason(sqlite3* db, int code, const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::string folder = parent.empty() ? std::string(".") : parent.string();
  // A file SQLite could not make beside the document (its journal), or a document it could open
  // only to read, leaves no error of the system's that tells why: the folder does.
  const int primary = code & 0xff;
  if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) {
    std::string why = FileRefusal::besideFile(path);
    if (!why.empty()) return why;
    struct stat st = {};
    // A statement's result carries only the primary code; the connection keeps the extended one.
    const bool moved = code == SQLITE_READONLY_DBMOVED || sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED;
    if (moved) return stat(path.c_str(), &st) != 0 ? FileRefusal::describe(errno, folder) : DOC_FILE_REPLACED;
  }
  // SQLite reports a full disk as SQLITE_FULL without the system's error; a file size limit as an
  // I/O error whose errno the statement's own clean-up may have overwritten by then, while the
  // file keeps it.
  int error = sqlite3_system_errno(db);
  if (error == 0 && primary == SQLITE_IOERR) sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
  if (error == 0 && primary == SQLITE_FULL) error = ENOSPC;
  return error != 0 ? FileRefusal::describe(error, folder) : sqlite3_errstr(code);
}

// ---- operations -----------------------------------------------------------------------------------

int CDatabase::BeginOperation() {
  if (!m_pDB) return -1;
  if (WaitQueuesEmpty() == 0) return -1;
  std::lock_guard writeLock(m_mutexWrite);
  std::string why;
  int rc;
  {
    const ConnectionLock connection(m_pDB);
    rc = exec(m_pDB, "BEGIN TRANSACTION;");
    if (rc != SQLITE_OK) why = FailureReason(rc);
  }
  std::lock_guard lock(m_mutexQueue);
  if (rc != SQLITE_OK) {
    m_szStoreFailure = why;
    return -1;
  }
  m_bOpOpen = true;
  m_bOpSealed = m_bOpFailed = m_bOpDone = false;
  m_szStoreFailure.clear();
  return 0;
}

int CDatabase::EndOperation() {
  std::unique_lock lock(m_mutexQueue);
  if (!m_bOpOpen) return -1;
  m_bOpSealed = true;
  m_cvWork.notify_one();
  m_cvStored.wait(lock, [this] { return m_bOpDone; });
  const bool failed = m_bOpFailed;
  if (failed) {
    // Everything still queued is the operation's: the file holds nothing of it.
    m_mapCellQueue.clear();
    m_listEventQueue.clear();
    m_mapRowQueue.clear();
  }
  m_bOpOpen = m_bOpSealed = m_bOpFailed = m_bOpDone = false;
  lock.unlock();
  m_cvStored.notify_all();
  return failed ? -1 : 0;
}

void CDatabase::CancelOperation() {
  {
    std::lock_guard lock(m_mutexQueue);
    if (!m_bOpOpen) return;
    m_bOpFailed = true;
  }
  EndOperation();
}

bool CDatabase::InOperation() const {
  std::lock_guard lock(m_mutexQueue);
  return m_bOpOpen;
}

void CDatabase::NoteDirectWriteFailure(const std::string& why) {
  // The caller holds m_mutexWrite.
  std::lock_guard lock(m_mutexQueue);
  if (!m_bOpOpen || m_bOpFailed) return;
  m_bOpFailed = true;
  m_szStoreFailure = why;
  rollBackOpenTransaction(m_pDB);
  m_cvStored.notify_all();
}

void CDatabase::FinishOperation() {
  // The writer holds m_mutexWrite.
  bool failed;
  {
    std::lock_guard lock(m_mutexQueue);
    failed = m_bOpFailed;
  }
  int rc = SQLITE_OK;
  std::string why;
  if (!failed) {
    const ConnectionLock connection(m_pDB);
    rc = dbinternal::commit(m_pDB);
    if (rc != SQLITE_OK) why = FailureReason(rc);
  }
  {
    std::lock_guard lock(m_mutexQueue);
    if (rc != SQLITE_OK) {
      m_bOpFailed = failed = true;
      m_szStoreFailure = why;
    }
    if (failed) rollBackOpenTransaction(m_pDB);
    m_bOpDone = true;
  }
  if (failed) {
    std::printf("database: an operation could not be stored and is taken back: %s\n",
                GetStoreFailure().c_str());
    std::fflush(stdout);
  }
  m_cvStored.notify_all();
}

// ---- the writer -----------------------------------------------------------------------------------

void CDatabase::TakePassLocked(Pass& pass) {
  for (const auto& [key, info] : m_mapCellQueue) {
    if (pass.cells.size() == kPassItems) break;
    pass.cells.push_back({key, info});
  }
  for (const auto& event : m_listEventQueue) {
    if (pass.events.size() == kPassItems) break;
    pass.events.push_back(event);
  }
  for (const auto& [id, queued] : m_mapRowQueue) {
    if (pass.rows.size() == kPassItems) break;
    pass.rows.push_back(queued);
  }
}

CDatabase::Step CDatabase::NextStepLocked() const {
  if (m_bExit) return Step::Exit;
  const bool queued = !StoredLocked(Wait::All);
  if (m_bOpOpen) {
    if (m_bOpSealed && !m_bOpDone && (m_bOpFailed || !queued)) return Step::Finish;
    return !m_bOpFailed && queued ? Step::Store : Step::Idle;
  }
  if (queued) return !m_bFailing || m_bRetryNow ? Step::Store : Step::Pause;
  return Step::Idle;
}

bool CDatabase::WaitForWork() {
  std::unique_lock lock(m_mutexQueue);
  for (;;) {
    switch (NextStepLocked()) {
      case Step::Exit: return false;
      case Step::Finish:
      case Step::Store: return true;
      case Step::Pause:
        if (!m_cvWork.wait_for(lock, kRetryPause, [this] { return m_bExit || m_bRetryNow || m_bOpOpen; }))
          m_bRetryNow = true;
        break;
      case Step::Idle: m_cvWork.wait(lock); break;
    }
  }
}

void CDatabase::RemoveStoredLocked(Pass& pass) {
  // A cell or row overwritten while in flight holds a new copy and stays queued.
  for (auto& cell : pass.cells) {
    auto it = m_mapCellQueue.find(cell.key);
    if (it != m_mapCellQueue.end() && it->second.pData == cell.info.pData) m_mapCellQueue.erase(it);
    // Stored buffers are kept for the next cells: their pages are already mapped.
    if (cell.info.pData.use_count() == 1 && m_freeCells.size() < kSpareCells)
      m_freeCells.push_back(std::move(cell.info.pData));
  }
  for (std::size_t i = 0; i < pass.events.size() && !m_listEventQueue.empty(); ++i)
    m_listEventQueue.pop_front();
  for (const auto& row : pass.rows) {
    auto it = m_mapRowQueue.find(row.row.layerID);
    if (it != m_mapRowQueue.end() && it->second.version == row.version) m_mapRowQueue.erase(it);
  }
}

void CDatabase::NoteFailureLocked(const std::string& why) {
  ++m_nFailedTries;
  m_szStoreFailure = why;
  if (m_bFailing) return;
  // One line a spell of failures, not one an item.
  m_bFailing = true;
  std::printf("database: storing %zu cells, %zu events and %zu layer rows failed: %s; kept to be "
              "stored later\n",
              m_mapCellQueue.size(), m_listEventQueue.size(), m_mapRowQueue.size(),
              m_szStoreFailure.c_str());
  std::fflush(stdout);
}

int CDatabase::StorePass(const Pass& pass, std::string& why) {
  int rc = SQLITE_OK;
  // One statement at a time under the connection's mutex, with its failure's reason.
  auto store = [&](auto&& run) {
    const ConnectionLock connection(m_pDB);
    const int code = run();
    if (code == SQLITE_OK) return;
    rc = code;
    why = FailureReason(code);
  };
  auto failedCode = [&] { return sqlite3_errcode(m_pDB) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(m_pDB); };
  if (!pass.cells.empty()) {
    SqlStatement insert(m_pDB, kInsertCell);
    if (!insert.ok()) store(failedCode);
    for (std::size_t i = 0; rc == SQLITE_OK && i < pass.cells.size(); ++i) {
      const PassCell& cell = pass.cells[i];
      insert.bind(1, cell.key.StrokeID).bind(2, cell.key.posX).bind(3, cell.key.posY);
      insert.bind(4, cell.info.layerID).bindStaticBlob(5, cell.info.pData->data(), kCellBytes);
      store([&] {
        const int step = insert.step();
        return step == SQLITE_DONE ? SQLITE_OK : step;
      });
      insert.reset();
    }
  }
  for (std::size_t i = 0; rc == SQLITE_OK && i < pass.events.size(); ++i)
    store([&] { return InsertEvent(pass.events[i]) ? SQLITE_OK : failedCode(); });
  for (std::size_t i = 0; rc == SQLITE_OK && i < pass.rows.size(); ++i)
    store([&] { return InsertRow(pass.rows[i].row) ? SQLITE_OK : failedCode(); });
  return rc;
}

void CDatabase::WriterThreadProc() {
  while (WaitForWork()) {
    dbinternal::callHook(kHookWriterWoken);
    if (RunNextStep()) m_cvStored.notify_all();
  }
}

bool CDatabase::RunNextStep() {
  // A pass is taken, stored and left behind under m_mutexWrite: a direct write comes before or
  // after all of it, and never finds an item it deletes still on its way to the file.
  std::lock_guard writeLock(m_mutexWrite);
  Pass pass;
  Step step;
  bool inOperation;
  {
    std::lock_guard lock(m_mutexQueue);
    // Decided again: a direct write may have taken the items away since the wake.
    step = NextStepLocked();
    inOperation = m_bOpOpen;
    if (step == Step::Store) {
      if (!inOperation) m_bRetryNow = false;
      TakePassLocked(pass);
    }
  }
  if (step == Step::Finish) FinishOperation();
  if (step != Step::Store) return false;
  std::string why;
  const int rc = StoreRetryingAfterRemake(inOperation, [&](std::string& why) {
    int rc = SQLITE_OK;
    auto run = [&](auto&& statement) {
      const ConnectionLock connection(m_pDB);
      rc = statement(m_pDB);
      if (rc != SQLITE_OK) why = FailureReason(rc);
    };
    if (!inOperation) run([](sqlite3* db) { return exec(db, "BEGIN TRANSACTION;"); });
    if (rc == SQLITE_OK) rc = StorePass(pass, why);
    dbinternal::callHook(kHookWriterPass);
    if (!inOperation && rc == SQLITE_OK) run(dbinternal::commit);
    return rc;
  }, why);
  std::lock_guard lock(m_mutexQueue);
  if (rc == SQLITE_OK) {
    RemoveStoredLocked(pass);
    if (!inOperation && m_bFailing && StoredLocked(Wait::All)) {
      m_bFailing = false;
      m_szStoreFailure.clear();
      std::printf("database: the kept cells, events and layer rows are stored\n");
      std::fflush(stdout);
    }
  } else if (inOperation) {
    if (!m_bOpFailed) m_szStoreFailure = why;
    m_bOpFailed = true;
  } else {
    NoteFailureLocked(why);
  }
  // Nothing of a failed pass stays half applied.
  if (rc != SQLITE_OK) rollBackOpenTransaction(m_pDB);
  return true;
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

bool CDatabase::InsertRow(const sk_layer_info& layer) {
  SqlStatement insert(m_pDB, kInsertRow);
  if (!insert.ok()) return false;
  insert.bind(1, layer.layerID).bind(2, layer.layerType).bind(3, layer.dOrder);
  insert.bind(4, layer.bVisible).bind(5, layer.nOffsetX).bind(6, layer.nOffsetY);
  insert.bind(7, layer.nAlpha).bind(8, layer.nMethod).bind(9, layer.bActive);
  insert.bind(10, layer.bDelete).bind(11, layer.nLeft).bind(12, layer.nTop);
  insert.bind(13, layer.nWidth).bind(14, layer.nHeight);
  return insert.run();
}
