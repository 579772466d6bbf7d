#include "DiskAdvice.h"

#include <cerrno>
#include <cstring>

#include "docapi.h"

std::string DiskAdvice::explain(const std::string& why) {
  // The reasons come as the system words them, in this process's language; the library's own
  // say what happened in place of the system's words, which would not.
  const auto is = [&](int error, const char* mark = "") { return why == std::string(std::strerror(error)) + mark; };
  if (why.empty()) return ". Try again.";
  if (is(ENOENT, DOC_FOLDER_MADE_AGAIN))
    return ": the folder it was in had been removed. The folder and the document have been made again: try again.";
  if (why == DOC_FILE_REPLACED)
    return ": another file has taken its place. Save your picture, then restart the program to go on working.";
  std::string advice;
  if (is(ENOSPC)) {
    advice = "Free some disk space and try again.";
  } else if (is(ENOSPC, DOC_NO_FREE_INODES)) {
    advice = "The disk has no room for more files, whatever space is free: remove files you do not need and try again.";
  } else if (is(EFBIG)) {
    advice = "It has reached the file size limit this program runs under (ulimit -f): raise the limit and try again.";
  } else if (is(EROFS)) {
    advice = "Make the disk it is on writable and try again.";
  } else if (is(ENOENT)) {
    // The document could not be made again where it was: only a new start makes a new one.
    advice = "The folder it was in has been removed: restart the program to go on working.";
  } else if (is(EACCES)) {
    advice = "Its folder, or one above it, belongs to another user or may not be written in: remove that folder or "
             "have it made yours, then try again.";
  } else if (is(ELOOP)) {
    advice = "A link on the way to its folder was made by another user, or the links there lead round in a loop: "
             "remove that link and try again.";
  } else {
    advice = "Try again.";
  }
  return ": " + why + ". " + advice;
}
