#pragma once
// The bytes a picture is judged from before it is read whole or decoded: the first 64 KiB, where
// nearly every header lies, and past them windows at the offsets a header points to (a TIFF
// directory at the end) or the small pieces a walk steps between (the lengths of JPEG segments
// after much metadata), up to 1 MiB read in all. A header not found within that is no picture we
// read: a file of 2 GiB is never read whole to find out.
// Contents in memory are judged the same way, as if read from a file, so that a file and its
// bytes always get the same answer.

#include <cstdint>
#include <span>
#include <vector>

#include "SourceFile.h"

namespace imageio::detail {

class HeaderSource {
 public:
  static constexpr std::size_t kHeadBytes = 64 * 1024;
  // Most a judgement reads: the head, then windows of at least kWindowBytes each (or the pieces
  // asked exactly).
  static constexpr std::uint64_t kMaxReadBytes = 1024 * 1024;
  static constexpr std::size_t kWindowBytes = 512;

  explicit HeaderSource(std::span<const std::uint8_t> bytes);
  // file must be open and outlive this.
  explicit HeaderSource(SourceFile& file);
  HeaderSource(const HeaderSource&) = delete;
  HeaderSource& operator=(const HeaderSource&) = delete;

  std::uint64_t size() const { return m_size; }
  std::span<const std::uint8_t> head() const { return m_head; }

  // Up to count bytes from offset, fewer where the file ends; none when reading them would pass
  // the bound. The span lasts until the next call.
  std::span<const std::uint8_t> at(std::uint64_t offset, std::size_t count);

  // The same, reading no more than count bytes where they are not at hand: for a walk that steps
  // over what lies between the pieces it needs.
  std::span<const std::uint8_t> exactly(std::uint64_t offset, std::size_t count);

  // Whether a read was refused for the bound: the header, if any, lies past what may be read.
  bool boundReached() const { return m_boundReached; }

 private:
  // What at and exactly give; window: the bytes to read from offset when they are not at hand.
  std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t count, std::size_t window);

  std::span<const std::uint8_t> m_bytes;  // contents in memory; empty for a file
  SourceFile* m_file = nullptr;
  std::uint64_t m_size = 0;
  std::vector<std::uint8_t> m_headRead, m_windowRead;  // what was read of a file
  std::span<const std::uint8_t> m_head, m_window;
  std::uint64_t m_windowAt = 0, m_read = 0;
  bool m_boundReached = false;
};

}  // namespace imageio::detail
