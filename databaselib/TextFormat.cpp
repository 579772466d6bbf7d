// The text form of a text layer's drawing format, as the event log keeps it: twenty
// "key=value" tokens separated by single spaces, read back by position. Numbers are written and
// read without the locale: a decimal point always.

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "Database.h"

namespace {

enum class Kind { Unsigned, Int, Float };

struct Field {
  const char* key;
  Kind kind;
  void* (*at)(TEXT_DRAWING_FORMAT&);
};

#define FORMAT_FIELD(name, kind) \
  Field { #name, kind, [](TEXT_DRAWING_FORMAT& f) -> void* { return &f.name; } }

const Field kFields[20] = {
    FORMAT_FIELD(FontColor, Kind::Unsigned), FORMAT_FIELD(EdgeColor, Kind::Unsigned),
    FORMAT_FIELD(TxtMode, Kind::Int),        FORMAT_FIELD(Spacing, Kind::Float),
    FORMAT_FIELD(BPx0, Kind::Float),         FORMAT_FIELD(BPy0, Kind::Float),
    FORMAT_FIELD(BPx1, Kind::Float),         FORMAT_FIELD(BPy1, Kind::Float),
    FORMAT_FIELD(BPx2, Kind::Float),         FORMAT_FIELD(BPy2, Kind::Float),
    FORMAT_FIELD(BPx3, Kind::Float),         FORMAT_FIELD(BPy3, Kind::Float),
    FORMAT_FIELD(bEdge, Kind::Int),          FORMAT_FIELD(bEFilled, Kind::Int),
    FORMAT_FIELD(EScale, Kind::Float),       FORMAT_FIELD(EWidth, Kind::Float),
    FORMAT_FIELD(Align, Kind::Int),          FORMAT_FIELD(LineW, Kind::Int),
    FORMAT_FIELD(LineS, Kind::Float),        FORMAT_FIELD(TextStyleIndex, Kind::Int),
};
#undef FORMAT_FIELD

void appendFloat(std::string& out, float value) {
  // Six decimals of the value widened to double, as "%f" writes them in the C locale.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::fixed, 6);
  out.append(buffer, result.ptr);
}

// The value part of a "key=value" token: after the first '=', with a key of at least one
// character. Empty when the token has no such form.
std::string_view valueOf(std::string_view token) {
  const auto eq = token.find('=');
  if (eq == std::string_view::npos || eq == 0) return {};
  return token.substr(eq + 1);
}

// Leading number of a value, as scanf reads it: an optional sign, then as many characters of a
// number as form one. False when no number starts the value.
bool parseInt(std::string_view text, std::int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::int64_t magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (result.ec != std::errc() || magnitude < 0) return false;
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < std::numeric_limits<std::int32_t>::min() ||
      signedValue > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

bool parseUnsigned(std::string_view text, std::uint32_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (result.ec != std::errc() || magnitude > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  // A minus sign wraps, as for "%u".
  value = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
  return true;
}

bool parseFloat(std::string_view text, float& value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  float parsed = 0.0f;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc()) return false;
  value = parsed;
  return true;
}

void parseField(const Field& field, std::string_view token, TEXT_DRAWING_FORMAT& format) {
  const std::string_view value = valueOf(token);
  if (value.empty()) return;
  void* target = field.at(format);
  switch (field.kind) {
    case Kind::Unsigned:
      parseUnsigned(value, *static_cast<std::uint32_t*>(target));
      break;
    case Kind::Int:
      parseInt(value, *static_cast<std::int32_t*>(target));
      break;
    case Kind::Float:
      parseFloat(value, *static_cast<float*>(target));
      break;
  }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next whitespace-separated token at or after pos; empty at the end.
std::string_view nextToken(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && isSpace(text[pos])) ++pos;
  const std::size_t start = pos;
  while (pos < text.size() && !isSpace(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

}  // namespace

std::string CDatabase::EncodeTextFormat(const TEXT_DRAWING_FORMAT& format) {
  TEXT_DRAWING_FORMAT copy = format;
  std::string out;
  out.reserve(320);
  for (const Field& field : kFields) {
    if (!out.empty()) out += ' ';
    out += field.key;
    out += '=';
    const void* value = field.at(copy);
    switch (field.kind) {
      case Kind::Unsigned:
        out += std::to_string(*static_cast<const std::uint32_t*>(value));
        break;
      case Kind::Int:
        out += std::to_string(*static_cast<const std::int32_t*>(value));
        break;
      case Kind::Float:
        appendFloat(out, *static_cast<const float*>(value));
        break;
    }
  }
  return out;
}

int CDatabase::DecodeTextFormat(std::string_view text, TEXT_DRAWING_FORMAT& format) {
  // A string that ends early leaves its last token in place for every remaining field.
  std::size_t pos = 0;
  std::string_view token;
  for (const Field& field : kFields) {
    const std::string_view next = nextToken(text, pos);
    if (!next.empty()) token = next;
    if (token.empty()) return 0;
    parseField(field, token, format);
  }
  return 0;
}
