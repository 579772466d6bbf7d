// The document made again after its folder was removed under the open file.
//
// The connection still reads the removed file through its descriptor, but SQLite refuses to write
// a file whose path no longer leads to it, even once the folder is there again. The folder is made
// again, the open file copied to a new one beside its path and renamed to it (a crash half-way
// leaves no half document at the path), and a connection on it takes the old one's place.

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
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
#include "docapi.h"

namespace fs = std::filesystem;

namespace {

fs::path folderOf(const std::string& file) {
  const fs::path folder = fs::path(file).parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// mkdir -p with 0700 for what it makes: 0, or the errno. A folder someone else made there in the
// meantime is not taken for ours.
int makeFolder(const fs::path& folder) {
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st = {};
  if (lstat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return st.st_uid == geteuid() ? 0 : EACCES;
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

std::string CDatabase::RemakeDocument() {
  const fs::path folder = folderOf(m_szFilePath);
  if (const int error = makeFolder(folder)) return FileRefusal::describe(error, folder.string());
  std::string temp = m_szFilePath + ".remade-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return FileRefusal::describe(errno, folder.string());
  DocumentLock claim(fd);  // the new file is claimed before it takes the path
  sqlite3* copy = nullptr;
  auto fail = [&](const std::string& why) {
    sqlite3_close(copy);
    unlink(temp.c_str());
    return why;
  };
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(temp.c_str(), &copy, flags, nullptr) != SQLITE_OK)
    return fail(copy ? OpenRefusal(copy, temp) : "cannot read");
  // The whole file in one step: the source cannot change half-way.
  sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_pDB, "main");
  if (!backup) return fail(OpenRefusal(copy, temp));
  sqlite3_backup_step(backup, -1);
  if (const int rc = sqlite3_backup_finish(backup); rc != SQLITE_OK)
    return fail(SystemReason(copy, sqlite3_extended_errcode(copy) ? sqlite3_extended_errcode(copy) : rc, temp));
  // SQLite keeps the name a connection opened: one on the temporary name would refuse to write
  // once it is renamed. The copy is closed and the path opened.
  sqlite3_close(copy);
  copy = nullptr;
  // Only where nothing came to stand at the path since.
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, m_szFilePath.c_str(), RENAME_NOREPLACE) != 0)
    return fail(FileRefusal::describe(errno, folder.string()));
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(m_szFilePath.c_str(), &db, flags, nullptr) != SQLITE_OK || !ConfigureConnection(db, m_nCachePages)) {
    const std::string why = db ? OpenRefusal(db, m_szFilePath) : "cannot read";
    sqlite3_close(db);
    return why;
  }
  m_retiredDBs.push_back(m_pDB.exchange(db));
  m_documentLocks.push_back(std::move(claim));
  return "";
}
