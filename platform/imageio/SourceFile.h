#pragma once
// Reading picture files from their start, as far as the caller asks, with what identifies the
// version that was read.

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

// A regular file of at most 2 GiB - 1 bytes (what the codecs take), open for reading. Other files
// (a FIFO or a device would block or never end) and larger ones do not open.
class SourceFile {
 public:
  explicit SourceFile(const std::string& path);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  bool isOpen() const { return m_fd >= 0; }
  // Why the file did not open or the last read failed, as the system says it: errno of the open,
  // the examination or the read, EISDIR for a folder, EFBIG for a file over 2 GiB - 1. 0 while
  // nothing failed, and for a FIFO, device or socket, which is no file to read.
  int error() const { return m_error; }
  const FileStamp& stamp() const { return m_stamp; }
  // The open file, for the decoder helper, which is handed it rather than its path.
  int descriptor() const { return m_fd; }
  std::uint64_t size() const { return std::uint64_t(m_stamp.size); }

  // The first count bytes, the whole file when it is shorter; false when the file is not open or
  // the system fails the read (error() says why). A file cut short while being read, or whose read
  // failed, gives what was there.
  bool read(std::size_t count, std::vector<std::uint8_t>& bytes) { return readAt(0, count, bytes); }

  // The same from an offset on.
  bool readAt(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& bytes);

 private:
  int m_fd = -1;
  int m_error = 0;
  FileStamp m_stamp;
};

// Bytes this thread has read from picture files, for checks that a file was not read whole.
std::uint64_t bytesReadOnThisThread();

}  // namespace imageio::detail
