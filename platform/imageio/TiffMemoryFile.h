#pragma once
// libtiff over bytes in memory: a picture to read, or a buffer that grows as libtiff writes it.
// libtiff's warnings and errors on such a file stay off standard error: a hostile picture can
// make one a strip, and the caller learns of a failure from the result.

#include <tiffio.h>

#include <cstdint>
#include <span>
#include <vector>

namespace imageio::detail {

class TiffMemoryFile {
 public:
  explicit TiffMemoryFile(std::span<const std::uint8_t> picture) : m_bytes(picture) {}
  explicit TiffMemoryFile(std::vector<std::uint8_t>& out) : m_bytes(out), m_out(&out) {}
  TiffMemoryFile(const TiffMemoryFile&) = delete;
  TiffMemoryFile& operator=(const TiffMemoryFile&) = delete;

  // libtiff's handle on it (mode as for TIFFOpen), to be closed before this goes; null when
  // libtiff does not take it.
  TIFF* open(const char* mode);

 private:
  static tmsize_t read(thandle_t handle, void* into, tmsize_t count);
  static tmsize_t write(thandle_t handle, void* from, tmsize_t count);
  static toff_t seek(thandle_t handle, toff_t offset, int whence);
  static toff_t size(thandle_t handle);

  std::span<const std::uint8_t> m_bytes;  // what there is to read: the picture, or out
  std::vector<std::uint8_t>* m_out = nullptr;
  std::uint64_t m_at = 0;
};

}  // namespace imageio::detail
