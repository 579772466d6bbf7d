#pragma once
// Unsigned numbers of either byte order within a picture's bytes; the caller checks the range.

#include <cstdint>
#include <span>

namespace imageio::detail {

inline std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
inline std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
inline std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (be16(b, at) << 16) | be16(b, at + 2);
}
inline std::uint32_t le24(std::span<const std::uint8_t> b, std::size_t at) { return le16(b, at) | (b[at + 2] << 16); }
inline std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16);
}

}  // namespace imageio::detail
