// The text form of a text layer's drawing format, as the event log keeps it: twenty
// "key=value" tokens separated by single spaces, read back by position. Numbers are written and
// read without the locale: a decimal point always.

#include <cstdint>
#include <string>
#include <string_view>

#include "Database.h"
#include "LogTokens.h"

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

void parseField(const Field& field, std::string_view token, TEXT_DRAWING_FORMAT& format) {
  void* target = field.at(format);
  switch (field.kind) {
    case Kind::Unsigned:
      if (auto v = logtokens::readUnsigned(token)) *static_cast<std::uint32_t*>(target) = *v;
      break;
    case Kind::Int:
      if (auto v = logtokens::readInt(token)) *static_cast<std::int32_t*>(target) = *v;
      break;
    case Kind::Float:
      if (auto v = logtokens::readFloat(token)) *static_cast<float*>(target) = *v;
      break;
  }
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
        logtokens::appendUnsigned(out, *static_cast<const std::uint32_t*>(value));
        break;
      case Kind::Int:
        logtokens::appendInt(out, *static_cast<const std::int32_t*>(value));
        break;
      case Kind::Float:
        logtokens::appendFloat(out, *static_cast<const float*>(value));
        break;
    }
  }
  return out;
}

int CDatabase::DecodeTextFormat(std::string_view text, TEXT_DRAWING_FORMAT& format) {
  // A string that ends early leaves its last token in place for every remaining field.
  logtokens::TokenReader tokens(text);
  for (const Field& field : kFields) parseField(field, tokens.next(), format);
  return 0;
}
