#pragma once
// A running program's claim on a document file it writes, so that no other program takes that
// document over: a start that would remove and make anew its working document at the same path
// asks first whether another program holds the file there.
//
// The claim is an open-file-description lock on one byte far from the bytes SQLite locks, so
// SQLite's own locking never meets it; it is on the file, not on its name, and the kernel drops
// it when its holder ends, however it ends. One claim per file serves the whole process: every
// connection of the process on the file shares it (the playback reads the working document the
// canvas writes), and the file's descriptor stays open until the last of them goes, since closing
// any descriptor of a file drops the process's SQLite locks on it. A file that this process may
// not write is not claimed: nothing written here can harm another's work. Any thread.

#include <string>
#include <sys/types.h>
#include <utility>

class DocumentLock {
 public:
  DocumentLock() = default;
  // Claims the file at path; heldElsewhere() when another program holds it.
  explicit DocumentLock(const std::string& path);
  // Claims the file open at fd, which the claim takes over (closed on exec from now on) and closes
  // when it goes.
  explicit DocumentLock(int fd);
  ~DocumentLock() { release(); }
  DocumentLock(DocumentLock&& other) noexcept { *this = std::move(other); }
  DocumentLock& operator=(DocumentLock&& other) noexcept;
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;

  bool heldElsewhere() const { return m_heldElsewhere; }

  // Whether another running program holds the file at path; false when there is none, or it
  // cannot be read.
  static bool isHeldElsewhere(const std::string& path);

 private:
  // Under the process's claims' mutex.
  void claimLocked(int fd);
  void release();

  // The claimed file, while m_claimed.
  dev_t m_device = 0;
  ino_t m_inode = 0;
  bool m_claimed = false;
  bool m_heldElsewhere = false;
};
