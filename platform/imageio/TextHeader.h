#pragma once
// Reading the text headers of picture formats (portable maps, Radiance) within their bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace imageio::detail {

bool startsWith(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at = 0);

// Whitespace-separated decimal numbers, '#' comments allowed between them.
class TextHeader {
 public:
  TextHeader(std::span<const std::uint8_t> b, std::size_t pos) : m_b(b), m_pos(pos) {}

  // A number must end before the data does: one cut short at the end is no number.
  std::optional<std::uint64_t> number();

  // The number after the next occurrence of a keyword, searched up to the end marker.
  std::optional<std::uint64_t> numberAfter(std::string_view keyword, std::string_view end);

  // A sign and an axis letter, such as "-Y": gives the letter, or 0 when there is none.
  char signedAxis();

  void seek(std::size_t pos) { m_pos = pos; }

 private:
  void skipBlanks();

  std::span<const std::uint8_t> m_b;
  std::size_t m_pos;
};

}  // namespace imageio::detail
