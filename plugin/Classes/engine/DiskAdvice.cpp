#include "DiskAdvice.h"

#include <cerrno>
#include <cstring>

#include "docapi.h"

std::string DiskAdvice::after(const std::string& why) {
  // The reasons come as the system words them, in this process's language.
  const auto is = [&](int error) { return why == std::strerror(error); };
  if (is(EFBIG))
    return ". It has reached the file size limit this program runs under (ulimit -f): raise the limit and try "
           "again.";
  if (why == std::string(std::strerror(ENOSPC)) + DOC_NO_FREE_INODES)
    return ". The disk has no room for more files, whatever space is free: remove files you do not need and try "
           "again.";
  if (is(EROFS)) return ". The disk it is on is read-only: make it writable and try again.";
  if (why == std::string(std::strerror(ENOENT)) + DOC_FOLDER_MADE_AGAIN)
    return ". The folder it was in had been removed: it has been made again, try again.";
  // The document could not be made again where it was: only a new start makes a new one.
  if (is(ENOENT)) return ". The folder it was in has been removed: restart the program to go on working.";
  return ". Free some disk space and try again.";
}
