#pragma once
// A picture's bytes as a file for the codecs that decode some formats only from a file
// (decodedFromAFile): an anonymous file in memory (memfd), named by its /proc/self/fd path.
// Given the bytes, the codecs would write a file of their own to disk and leave it behind when
// they throw; this one has no name on any disk and goes with the object.

#include <cstdint>
#include <span>
#include <string>

namespace imageio::detail {

class MemoryCopy {
 public:
  explicit MemoryCopy(std::span<const std::uint8_t> bytes);
  ~MemoryCopy();
  MemoryCopy(const MemoryCopy&) = delete;
  MemoryCopy& operator=(const MemoryCopy&) = delete;

  // Empty when the copy could not be made (out of memory, say).
  const std::string& path() const { return m_path; }

 private:
  int m_fd = -1;
  std::string m_path;
};

}  // namespace imageio::detail
