#include "LogTokens.h"

#include <charconv>

namespace logtokens {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Sign and magnitude of the leading decimal integer, as strtoll reads it; null when there is no
// digit or the magnitude does not fit 64 bits.
std::optional<int64_t> readInteger(std::string_view token) {
  std::optional<std::string_view> value = valueOf(token);
  if (!value) return std::nullopt;
  std::string_view s = *value;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (ec != std::errc() || magnitude > uint64_t(INT64_MAX)) return std::nullopt;
  return negative ? -int64_t(magnitude) : int64_t(magnitude);
}

}  // namespace

std::string_view TokenReader::next() {
  while (m_pos < m_text.size() && isSpace(m_text[m_pos])) ++m_pos;
  if (m_pos == m_text.size()) return m_last;
  const size_t start = m_pos;
  while (m_pos < m_text.size() && !isSpace(m_text[m_pos])) ++m_pos;
  m_last = m_text.substr(start, m_pos - start);
  return m_last;
}

std::optional<std::string_view> valueOf(std::string_view token) {
  const size_t eq = token.find('=');
  if (eq == 0 || eq == std::string_view::npos || eq + 1 == token.size()) return std::nullopt;
  return token.substr(eq + 1);
}

// Out-of-range values keep their low 32 bits, as a conversion into 32 bits does.
std::optional<int32_t> readInt(std::string_view token) {
  std::optional<int64_t> v = readInteger(token);
  if (!v) return std::nullopt;
  return static_cast<int32_t>(static_cast<uint32_t>(*v));
}

std::optional<uint32_t> readUnsigned(std::string_view token) {
  std::optional<int64_t> v = readInteger(token);
  if (!v) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

std::optional<float> readFloat(std::string_view token) {
  std::optional<std::string_view> value = valueOf(token);
  if (!value) return std::nullopt;
  std::string_view s = *value;
  // from_chars takes no '+'; a second sign after it is no number either.
  if (s[0] == '+') {
    s.remove_prefix(1);
    if (s.empty() || s[0] == '-') return std::nullopt;
  }
  float f = 0.0f;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
  if (end == s.data()) return std::nullopt;
  // Beyond float range from_chars leaves f alone, where the C conversion gives ±inf or 0.
  if (ec == std::errc::result_out_of_range) {
    double d = 0.0;
    if (std::from_chars(s.data(), s.data() + s.size(), d).ec != std::errc()) return std::nullopt;
    f = static_cast<float>(d);
  }
  return f;
}

void appendInt(std::string& out, int32_t v) { out += std::to_string(v); }

void appendUnsigned(std::string& out, uint32_t v) { out += std::to_string(v); }

void appendFloat(std::string& out, float v) {
  char buf[64];  // the largest float takes 39 digits before the point
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 6);
  out.append(buf, end);
}

}  // namespace logtokens
