#pragma once
// A decoded picture's RGBA rows as the decoder helper left them: in a memfd shared with it, read
// straight into the caller's memory. Reading costs one copy, as mapping and copying would, without
// the mapping's page faults; the memory goes with the object.

#include <cstddef>
#include <cstdint>

namespace imageio::detail {

class DecodedPixels {
 public:
  DecodedPixels() = default;
  explicit DecodedPixels(int memfd) : m_fd(memfd) {}
  ~DecodedPixels();
  DecodedPixels(DecodedPixels&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  DecodedPixels& operator=(DecodedPixels&& other) noexcept;

  int descriptor() const { return m_fd; }
  // Its size, or 0 when it cannot be told.
  std::uint64_t size() const;
  // Whether nothing can write it any more: sealed against writing (F_SEAL_WRITE).
  bool sealedAgainstWriting() const;
  // The first count bytes into destination; false when they are not all there.
  bool read(std::uint8_t* destination, std::size_t count) const;

 private:
  int m_fd = -1;
};

}  // namespace imageio::detail
