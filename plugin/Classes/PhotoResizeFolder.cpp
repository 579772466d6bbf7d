/*
 * Derives one working-folder path under getTemporaryDirectory, creates that folder on demand and
 * deletes it with its contents. Both functions compute the same path, and an empty temporary
 * directory makes both do nothing.
 */
#include "PhotoResizeFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "PathHelpers.h"

namespace {

constexpr const char* kFolderName = "PhotoImage_Resize";

std::string folderPath() {
  const std::string parent = getTemporaryDirectory();
  if (parent.empty()) return {};
  return parent + "/" + kFolderName;
}

}  // namespace

std::string photoResizeFolder() {
  const std::string path = folderPath();
  if (path.empty()) return {};
  // An existing folder (EEXIST) is accepted; a new one is made with mode 0700, and any other
  // failure gives the empty string.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Something else by that name (a file, a link) is not our folder.
  struct stat st = {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return path;
}

void removePhotoResizeFolder() {
  const std::string path = folderPath();
  if (path.empty()) return;
  std::error_code ignored;
  // Errors are ignored; a missing folder is not a failure.
  std::filesystem::remove_all(path, ignored);
}
