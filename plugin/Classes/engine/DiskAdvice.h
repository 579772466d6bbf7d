#pragma once
// What an alert says after "... could not be stored in the working document" or "... could not be
// written", for the reason the document's reasons give (Doc_GetStoreFailure, Doc_DescribeFileError):
// the reason as the user reads it, then what they can do about it. Freeing space helps only where
// space or a size limit is the cause.

#include <string>

struct DiskAdvice {
  // ": No space left on device. Free some disk space and try again." and its kin; ". Try again."
  // when no reason is known.
  static std::string explain(const std::string& why);
};
