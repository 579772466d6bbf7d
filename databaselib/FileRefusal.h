#pragma once
// Why the system refuses a file, in its own words: a document's file, or one that SQLite makes
// beside it (the journal). SQLite keeps only the last error of a failed open, and it tries a
// refused read-write open again as read-only, which fails with "No such file or directory" for a
// file that was never there: a read-only disk or one out of inodes would read as a missing file.
// The folder is asked instead. Callable from any thread.

#include <string>

struct FileRefusal {
  // The system's text for error; for ENOSPC on a disk whose inodes are used up (the bytes may be
  // free), "No space left on device" followed by DOC_NO_FREE_INODES. folder is any folder on
  // that disk.
  static std::string describe(int error, const std::string& folder);

  // Why no new file can be made in the folder that holds file, now: "" when one can. A folder
  // that is gone reads "No such file or directory", unless the nearest folder above it that is
  // there cannot take a new entry either (a read-only disk): then that one's reason.
  static std::string besideFile(const std::string& file);
  // Why the file cannot be written now: its folder's reason, else its own (its permissions); ""
  // when it can.
  static std::string ofWriting(const std::string& file);
};
