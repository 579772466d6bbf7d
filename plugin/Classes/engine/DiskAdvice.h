#pragma once
// What the user can do when a file could not be written, for the system's reason as the
// document's reasons word it (Doc_GetStoreFailure, Doc_DescribeFileError): the sentence that
// follows the reason in an alert. Freeing space is no help on a read-only disk, against a file
// size limit or where the disk's inodes are used up.

#include <string>

struct DiskAdvice {
  // ". Free some disk space and try again." and its kin, for why ("" when none is known).
  static std::string after(const std::string& why);
};
