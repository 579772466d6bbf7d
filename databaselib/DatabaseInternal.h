#pragma once
// Shared by the CDatabase source files only.

#include <sqlite3.h>

#include <string_view>

namespace dbinternal {

// Calls the process-wide test hook, when one is set, at a named point.
void callHook(std::string_view point);

// Commits the open transaction: SQLite's code.
int commit(sqlite3* db);

// The connection's own mutex, held from a statement to the reading of its failure: the
// connection is shared, and another thread's statement in between would replace the system's
// error (a full disk would read as "disk I/O error"). Last in the lock order (Database.h): no
// other lock is taken while it is held.
class ConnectionLock {
 public:
  explicit ConnectionLock(sqlite3* db) : m_mutex(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(m_mutex); }
  ~ConnectionLock() { sqlite3_mutex_leave(m_mutex); }
  ConnectionLock(const ConnectionLock&) = delete;
  ConnectionLock& operator=(const ConnectionLock&) = delete;

 private:
  sqlite3_mutex* m_mutex;
};

}  // namespace dbinternal
