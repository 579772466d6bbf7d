// The document made again after its folder was removed under the open file.
//
// The connection still reads the removed file through its descriptor, but SQLite refuses to write
// a file whose path no longer leads to it, even once the folder is there again. The folder is made
// again, the open file copied to a new one beside its path and renamed to it (a crash half-way
// leaves no half document at the path), and a connection on it takes the old one's place.
//
// The folders above may have been removed too, and made again by someone else meanwhile: the
// folder is reached only through folders this user or root owns, and the copy, the rename and
// the new connection, journals included, go through the folder so checked, not by the path.

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Database.h"
#include "DatabaseInternal.h"
#include "FileRefusal.h"
#include "OwnedFolder.h"
#include "docapi.h"

using dbinternal::ConnectionLock;

namespace fs = std::filesystem;

namespace {

fs::path folderOf(const std::string& file) {
  const fs::path folder = fs::path(file).parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

bool CDatabase::RemakeIfFolderRemoved(std::string& why) {
  // The caller holds m_mutexWrite.
  if (why != std::strerror(ENOENT)) return false;
  struct stat st = {};
  if (stat(m_szFilePath.c_str(), &st) == 0 || errno != ENOENT) return false;
  // A failed pass's transaction stays out of the copy.
  if (!sqlite3_get_autocommit(m_pDB)) sqlite3_exec(m_pDB, "ROLLBACK;", nullptr, nullptr, nullptr);
  const std::string failed = RemakeDocument();
  if (!failed.empty()) {
    std::printf("database: the document's folder had been removed and could not be made again: %s\n", failed.c_str());
    std::fflush(stdout);
    why = failed;
    return false;
  }
  std::printf("database: the document's folder had been removed; it and the document have been made again\n");
  std::fflush(stdout);
  why += DOC_FOLDER_MADE_AGAIN;
  return true;
}

bool CDatabase::MakeAgainIfRemoved() {
  std::lock_guard writeLock(m_mutexWrite);
  struct stat st = {};
  if (!sqlite3_get_autocommit(m_pDB) || stat(m_szFilePath.c_str(), &st) == 0 || errno != ENOENT) return true;
  std::string why = std::strerror(ENOENT);
  if (RemakeIfFolderRemoved(why)) return true;
  std::lock_guard lock(m_mutexQueue);
  m_szStoreFailure = why;
  return false;
}

int CDatabase::StoreRetryingAfterRemake(bool inOperation, const Store& store, std::string& why) {
  // The caller holds m_mutexWrite: nobody else writes into the transaction meanwhile.
  const bool heldWrites = sqlite3_txn_state(m_pDB, "main") == SQLITE_TXN_WRITE;
  int rc = store(why);
  // SQLite checks the path only as a transaction makes its journal, at its first write: what an
  // operation wrote before is rolled back with the old connection and cannot be written again.
  if (rc == SQLITE_OK || !RemakeIfFolderRemoved(why) || heldWrites) return rc;
  dbinternal::callHook(kHookRemakeDone);
  if (inOperation) {
    const ConnectionLock connection(m_pDB);
    rc = sqlite3_exec(m_pDB, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      why = FailureReason(rc);
      return rc;
    }
  }
  why.clear();
  rc = store(why);
  // Removed again: made again for the next try, which the store's owner decides on.
  if (rc != SQLITE_OK) RemakeIfFolderRemoved(why);
  return rc;
}

std::string CDatabase::RemakeDocument() {
  const fs::path folder = folderOf(m_szFilePath);
  const std::string name = fs::path(m_szFilePath).filename();
  OwnedFolder held;
  if (const int error = OwnedFolder::open(folder.string(), held)) return FileRefusal::describe(error, folder.string());
  std::string temp = held.reach(name + ".remade-XXXXXX");
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return FileRefusal::describe(errno, folder.string());
  DocumentLock claim(fd);  // the new file is claimed before it takes the path
  const std::string tempName = fs::path(temp).filename();
  sqlite3* copy = nullptr;
  auto fail = [&](const std::string& why) {
    sqlite3_close(copy);
    unlinkat(held.fd(), tempName.c_str(), 0);
    return why;
  };
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(temp.c_str(), &copy, flags, OwnedFolder::vfs()) != SQLITE_OK)
    return fail(copy ? OpenRefusal(copy, temp) : "cannot read");
  // The whole file in one step: the source cannot change half-way.
  sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_pDB, "main");
  if (!backup) return fail(OpenRefusal(copy, temp));
  sqlite3_backup_step(backup, -1);
  if (const int rc = sqlite3_backup_finish(backup); rc != SQLITE_OK)
    return fail(SystemReason(copy, sqlite3_extended_errcode(copy) ? sqlite3_extended_errcode(copy) : rc, temp));
  // SQLite keeps the name a connection opened: one on the temporary name would refuse to write
  // once it is renamed. The copy is closed and the document's name opened.
  sqlite3_close(copy);
  copy = nullptr;
  dbinternal::callHook(kHookRemakeRename);
  // Only where nothing came to stand at the name since.
  if (renameat2(held.fd(), tempName.c_str(), held.fd(), name.c_str(), RENAME_NOREPLACE) != 0)
    return fail(FileRefusal::describe(errno, folder.string()));
  sqlite3* db = nullptr;
  const std::string reached = held.reach(name);
  if (sqlite3_open_v2(reached.c_str(), &db, flags, OwnedFolder::vfs()) != SQLITE_OK || !ConfigureConnection(db, m_nCachePages)) {
    const std::string why = db ? OpenRefusal(db, reached) : "cannot read";
    sqlite3_close(db);
    return why;
  }
  m_retiredDBs.push_back(m_pDB.exchange(db));
  m_heldFolders.push_back(std::move(held));
  m_documentLocks.push_back(std::move(claim));
  return "";
}
