#pragma once
// A picture's bytes as a file for the codecs that decode some formats only from a file
// (decodedFromAFile): an anonymous file in memory (memfd), named by its /proc/self/fd path.
// Given the bytes, the codecs would write a file of their own to disk and leave it behind when
// they throw; this one has no name on any disk and goes with the object.
//
// The decoder copies its picture so before it is confined, as it may make no file after, and
// decodes from the copy's bytes; a decode of bytes in a process of their own copies them when the
// format asks for a file. Either may be made on any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace imageio::detail {

class MemoryCopy {
 public:
  // A copy of bytes.
  explicit MemoryCopy(std::span<const std::uint8_t> bytes);
  // A copy of the regular file open on source, read whole, sealed against growing or shrinking
  // and mapped for reading as bytes().
  explicit MemoryCopy(int source);
  ~MemoryCopy();
  MemoryCopy(const MemoryCopy&) = delete;
  MemoryCopy& operator=(const MemoryCopy&) = delete;

  // Empty when the copy could not be made; error() then says why (EINVAL: source is no regular
  // file, or larger than the codecs take; EFBIG or ENOMEM: out of memory).
  const std::string& path() const { return m_path; }
  int error() const { return m_error; }
  // A copy of a file's bytes (a file cut short since it was judged is copied as it is now).
  std::span<const std::uint8_t> bytes() const { return {m_mapped, m_bytes}; }

  // The path of the live copy of a file whose bytes() are these, empty when there is none.
  static std::string pathHolding(std::span<const std::uint8_t> bytes);

 private:
  // 0, or the errno of the failure.
  int copyBytes(std::span<const std::uint8_t> bytes);
  int copyFile(int source);

  int m_fd = -1;
  int m_error = 0;
  std::string m_path;
  const std::uint8_t* m_mapped = nullptr;
  std::size_t m_mappedBytes = 0, m_bytes = 0;
};

}  // namespace imageio::detail
