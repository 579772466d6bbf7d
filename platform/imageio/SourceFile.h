#pragma once
// Reading picture files whole, with what identifies the version that was read.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace imageio::detail {

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file; nullopt for anything else or a missing file.
std::optional<FileStamp> statFile(const std::string& path);

// Reads a regular file of at most 2 GiB - 1 bytes (what the codecs take) whole. Other files (a
// FIFO or a device would block or never end) and larger ones give false.
bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes, FileStamp& stamp);

}  // namespace imageio::detail
