#pragma once
// Disks for tests of what happens when a disk turns read-only, runs out of inodes or is gone:
// tmpfs mounts that only this process sees and that go with it. The process enters a mount
// namespace of its own (and a user namespace too where it is not root: only a process of one
// thread may enter one) as the library is loaded, before main and any thread. Link it only into
// test programs made for it: inside a user namespace a test runs as root over its own files.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

// Why nothing can be mounted here ("" when it can), for GTEST_SKIP.
const std::string& privateMountsRefusal();

class Tmpfs {
 public:
  // Mounts a tmpfs of that many bytes and, with inodes above 0, that many inodes on the folder,
  // which must exist; what the folder held is hidden until the tmpfs goes.
  Tmpfs(const std::filesystem::path& folder, std::size_t bytes, std::size_t inodes = 0);
  // Unmounted lazily: files still open on it stay usable.
  ~Tmpfs();
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool ok() const { return m_error.empty(); }
  const std::string& error() const { return m_error; }

  // A folder on the tmpfs becomes read-only as on a disk remounted so while working: files open
  // for writing stay writable, and nothing new can be made there (EROFS). A read-only view laid
  // over the folder, since the disk itself cannot be remounted while files are open on it.
  bool makeReadOnly(const std::filesystem::path& folder);
  // Makes empty files until the tmpfs has no inode left; false when it could not fill them.
  bool useUpInodes();
  // Writes a file until the tmpfs has no byte left.
  bool useUpBytes();

 private:
  std::filesystem::path m_folder;
  std::vector<std::filesystem::path> m_readOnly;
  std::string m_error;
  int m_fillers = 0;
};

}  // namespace test
