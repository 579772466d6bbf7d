#pragma once
// Reading and writing the "key=value" token strings of the event log (text formats, filter
// chains) as the C library's "%*[^=]=%d" family of conversions does, without its locale: the
// decimal point is always '.'.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace logtokens {

// Whitespace-separated tokens. Past the end of the string next() gives the last token read
// again (empty when there was none), as a reused token buffer does.
class TokenReader {
 public:
  explicit TokenReader(std::string_view text) : m_text(text) {}
  std::string_view next();

 private:
  std::string_view m_text;
  size_t m_pos = 0;
  std::string_view m_last;
};

// The text after the first '=' when at least one character precedes it and one follows it.
std::optional<std::string_view> valueOf(std::string_view token);

// Numbers at the start of a token's value: "%*[^=]=%d", "=%u" (a leading '-' wraps) and "=%f".
std::optional<int32_t> readInt(std::string_view token);
std::optional<uint32_t> readUnsigned(std::string_view token);
std::optional<float> readFloat(std::string_view token);

// "%d", "%u" and "%f" (six decimals, no exponent) in the C locale.
void appendInt(std::string& out, int32_t v);
void appendUnsigned(std::string& out, uint32_t v);
void appendFloat(std::string& out, float v);

}  // namespace logtokens
