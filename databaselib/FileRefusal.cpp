#include "FileRefusal.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "docapi.h"

namespace {

std::string systemText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

bool inodesUsedUp(const std::string& folder) {
  struct statvfs disk = {};
  // A file system without an inode count reports none at all.
  return statvfs(folder.c_str(), &disk) == 0 && disk.f_files > 0 && disk.f_ffree == 0;
}

// The errno of making a new file in folder, or 0 when it could be made (it is removed again).
int newFileError(const std::string& folder) {
  std::string probe = folder + "/.tamlivo-probe-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) return errno;
  close(fd);
  unlink(probe.c_str());
  return 0;
}

}  // namespace

std::string FileRefusal::describe(int error, const std::string& folder) {
  std::string text = systemText(error);
  if (error == ENOSPC && inodesUsedUp(folder)) text += DOC_NO_FREE_INODES;
  return text;
}

std::string FileRefusal::besideFile(const std::string& file) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(file).parent_path();
  if (folder.empty()) folder = ".";
  const int error = newFileError(folder.string());
  if (error == 0) return "";
  if (error != ENOENT) return describe(error, folder.string());
  // Gone, or never made: a folder above that cannot take it either says why it was not made.
  std::error_code ec;
  for (fs::path above = folder.parent_path(); !above.empty(); above = above.parent_path()) {
    if (fs::is_directory(above, ec)) {
      const int aboveError = newFileError(above.string());
      return aboveError != 0 && aboveError != ENOENT ? describe(aboveError, above.string()) : systemText(ENOENT);
    }
    if (above == above.root_path()) break;
  }
  return systemText(ENOENT);
}

std::string FileRefusal::ofWriting(const std::string& file) {
  std::string why = besideFile(file);
  if (why.empty() && access(file.c_str(), W_OK) != 0) why = systemText(errno);
  return why;
}
