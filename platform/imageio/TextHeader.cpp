#include "TextHeader.h"

#include <cctype>
#include <cstring>

namespace imageio::detail {

bool startsWith(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at) {
  return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

std::optional<std::uint64_t> TextHeader::number() {
  skipBlanks();
  std::uint64_t value = 0;
  const std::size_t start = m_pos;
  while (m_pos < m_b.size() && std::isdigit(m_b[m_pos]) && m_pos - start < 12) {
    value = value * 10 + (m_b[m_pos++] - '0');
  }
  if (m_pos == start || m_pos == m_b.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> TextHeader::numberAfter(std::string_view keyword, std::string_view end) {
  for (; m_pos < m_b.size() && !startsWith(m_b, end, m_pos); ++m_pos) {
    if (startsWith(m_b, keyword, m_pos)) {
      m_pos += keyword.size();
      return number();
    }
  }
  return std::nullopt;
}

char TextHeader::signedAxis() {
  skipBlanks();
  if (m_pos + 1 >= m_b.size() || (m_b[m_pos] != '+' && m_b[m_pos] != '-')) return 0;
  m_pos += 2;
  return static_cast<char>(m_b[m_pos - 1]);
}

void TextHeader::skipBlanks() {
  while (m_pos < m_b.size()) {
    if (m_b[m_pos] == '#') {
      while (m_pos < m_b.size() && m_b[m_pos] != '\n') ++m_pos;
    } else if (std::isspace(m_b[m_pos])) {
      ++m_pos;
    } else {
      break;
    }
  }
}

}  // namespace imageio::detail
