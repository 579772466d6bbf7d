#pragma once
// A folder reached, and made where it is missing, from the root (or the working folder, for a
// relative path) one folder at a time: every folder on the way belongs to this user or to root, the
// folder itself to this user, and a symbolic link on the way is followed only when this user or root
// made it, what it leads to checked alike. It is held open, so that what is made in
// it later goes by the folder that was checked, not by its path again: the path may lead
// elsewhere by then. Callable from any thread; an object is used by one thread at a time.

#include <string>

class OwnedFolder {
 public:
  OwnedFolder() = default;
  ~OwnedFolder();
  OwnedFolder(OwnedFolder&& other) noexcept;
  OwnedFolder& operator=(OwnedFolder&& other) noexcept;
  OwnedFolder(const OwnedFolder&) = delete;
  OwnedFolder& operator=(const OwnedFolder&) = delete;

  // 0 and the folder held, or the errno: EACCES for a folder of another user's on the way, ELOOP
  // for a symbolic link another user made, or more links than the system follows. Folders it
  // makes get mode 0700.
  static int open(const std::string& folder, OwnedFolder& out);

  bool isOpen() const { return m_fd >= 0; }
  // For the *at calls.
  int fd() const { return m_fd; }
  // A path to the entry name of this folder that goes through the held folder, valid while this
  // object lives. SQLite opens it with vfs().
  std::string reach(const std::string& name) const;
  // SQLite's default file system, but keeping a name as it is given: it would otherwise resolve
  // the held folder's link to the folder's path, and the journals made beside the file with it.
  static const char* vfs();

 private:
  explicit OwnedFolder(int fd) : m_fd(fd) {}
  int m_fd = -1;
};
