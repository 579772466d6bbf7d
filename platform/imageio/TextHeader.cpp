#include "TextHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace imageio::detail {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Where a run of digits stops counting: past every side the codecs take, so that a number they
// would wrap into a small int is refused rather than judged small.
constexpr std::uint64_t kBeyondAnySide = std::uint64_t{1} << 40;

bool isDigit(std::uint8_t c) { return std::isdigit(c); }
// The codecs ask the C library, in the same process and so the same locale.
bool isBlank(std::uint8_t c) { return std::isspace(c); }

// The digits from pos on, up to the first other byte.
std::uint64_t digits(Bytes b, std::size_t& pos) {
  std::uint64_t value = 0;
  for (; pos < b.size() && isDigit(b[pos]); ++pos) value = std::min(kBeyondAnySide, value * 10 + (b[pos] - '0'));
  return value;
}

std::optional<PixelSize> sized(std::optional<std::uint64_t> width, std::optional<std::uint64_t> height,
                               std::uint64_t bytesPerPixel) {
  if (!width || !height) return std::nullopt;
  return PixelSize{*width, *height, bytesPerPixel};
}

std::optional<std::uint64_t> netpbmNumber(Bytes b, std::size_t& pos) {
  while (pos < b.size() && !isDigit(b[pos])) {
    if (b[pos] == '#') {
      while (++pos < b.size() && b[pos] != '\n' && b[pos] != '\r') {
      }
      ++pos;
    } else if (isBlank(b[pos])) {
      ++pos;
    } else {
      return std::nullopt;
    }
  }
  const std::uint64_t value = digits(b, pos);
  if (pos >= b.size()) return std::nullopt;  // the codec reads the byte after it too
  ++pos;
  return value;
}

// One PAM header line, without its blanks at either end; pos moves past its line break.
std::optional<std::string_view> pamLine(Bytes b, std::size_t& pos) {
  const auto* text = reinterpret_cast<const char*>(b.data());
  std::size_t end = pos;
  while (end < b.size() && b[end] != '\n' && b[end] != '\r') ++end;
  if (end >= b.size()) return std::nullopt;
  std::string_view line(text + pos, end - pos);
  pos = end + 1;
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string_view();
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

std::optional<std::uint64_t> pamNumber(std::string_view value) {
  if (value.empty() || value.size() > 16) return std::nullopt;
  if (!std::all_of(value.begin(), value.end(), [](char c) { return isDigit(std::uint8_t(c)); })) return std::nullopt;
  std::size_t pos = 0;
  return digits({reinterpret_cast<const std::uint8_t*>(value.data()), value.size()}, pos);
}

// A word up to the next blank, read as atoi reads it: a sign, then digits up to any other byte
// (a NUL within the word ends it as a C string). A byte past 127 fails the codec.
std::optional<std::uint64_t> pfmNumber(Bytes b, std::size_t& pos) {
  std::size_t end = pos;
  for (; end < b.size(); ++end) {
    if (b[end] > 127) return std::nullopt;
    if (isBlank(b[end])) break;
  }
  if (end >= b.size()) return std::nullopt;
  const Bytes word = b.subspan(pos, end - pos);
  pos = end + 1;
  std::size_t at = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) ++at;
  const std::uint64_t value = digits(word, at);
  if (negative && value != 0) return std::nullopt;
  return value;
}

// A Radiance header piece as fgets reads it into 128 bytes; empty when the bytes end first.
Bytes radiancePiece(Bytes b, std::size_t& pos) {
  constexpr std::size_t kMost = 127;
  const std::size_t limit = std::min(b.size(), pos + kMost);
  std::size_t end = pos;
  while (end < limit && b[end] != '\n') ++end;
  if (end < limit) ++end;
  else if (end - pos < kMost) return {};
  const Bytes piece = b.subspan(pos, end - pos);
  pos = end;
  return piece;
}

// What the C string functions see of a piece: up to its first NUL.
std::string_view cString(Bytes piece) {
  const auto* text = reinterpret_cast<const char*>(piece.data());
  const void* nul = std::memchr(text, 0, piece.size());
  return {text, nul ? std::size_t(static_cast<const char*>(nul) - text) : piece.size()};
}

// sscanf(piece, "-Y %d +X %d"): literal bytes, any blanks where the format has a space, and
// numbers of an optional sign and at least one digit after blanks of their own.
std::optional<PixelSize> radianceResolution(std::string_view s) {
  const Bytes b(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  std::size_t pos = 0;
  auto literal = [&](char c) {
    if (pos >= b.size() || b[pos] != c) return false;
    ++pos;
    return true;
  };
  auto blanks = [&] {
    while (pos < b.size() && isBlank(b[pos])) ++pos;
  };
  auto number = [&]() -> std::optional<std::uint64_t> {
    blanks();
    const bool negative = pos < b.size() && b[pos] == '-';
    if (pos < b.size() && (b[pos] == '-' || b[pos] == '+')) ++pos;
    if (pos >= b.size() || !isDigit(b[pos])) return std::nullopt;
    const std::uint64_t value = digits(b, pos);
    if (negative && value != 0) return std::nullopt;  // the codec refuses it
    return value;
  };
  if (!literal('-') || !literal('Y')) return std::nullopt;
  const auto height = number();
  blanks();
  if (!height || !literal('+') || !literal('X')) return std::nullopt;
  return sized(number(), height, 12);
}

}  // namespace

bool startsWith(std::span<const std::uint8_t> b, std::string_view magic, std::size_t at) {
  return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

std::optional<PixelSize> netpbmSize(Bytes b) {
  std::size_t pos = 2;
  const auto width = netpbmNumber(b, pos);
  const auto height = width ? netpbmNumber(b, pos) : std::nullopt;
  // Up to 16 bits a sample.
  const bool colour = b[1] == '3' || b[1] == '6';
  return sized(width, height, colour ? 6 : 2);
}

std::optional<PixelSize> pamSize(Bytes b) {
  if (b.size() < 3 || b[2] != '\n') return std::nullopt;
  std::size_t pos = 3;
  std::optional<std::uint64_t> width, height;
  while (true) {
    const auto line = pamLine(b, pos);
    if (!line) return std::nullopt;
    if (line->empty() || line->front() == '#') continue;
    const std::size_t blank = line->find_first_of(" \t");
    const std::string_view keyword = line->substr(0, blank);
    const std::string_view value =
        blank == std::string_view::npos ? std::string_view() : line->substr(line->find_first_not_of(" \t", blank));
    if (keyword == "ENDHDR") {
      if (!value.empty()) return std::nullopt;
      return sized(width, height, 8);  // up to four samples of 16 bits
    }
    if (keyword == "TUPLTYPE") {
      if (value.empty() || value.size() > 200) return std::nullopt;  // the codec cuts long values
      continue;
    }
    const auto number = pamNumber(value);
    if (!number) return std::nullopt;
    std::optional<std::uint64_t>* field = keyword == "WIDTH" ? &width : keyword == "HEIGHT" ? &height : nullptr;
    if (field) {
      if (field->has_value()) return std::nullopt;
      *field = number;
    } else if (keyword != "DEPTH" && keyword != "MAXVAL") {
      return std::nullopt;
    }
  }
}

std::optional<PixelSize> pfmSize(Bytes b) {
  if (b.size() < 3 || b[2] != '\n') return std::nullopt;
  std::size_t pos = 3;
  const auto width = pfmNumber(b, pos);
  const auto height = width ? pfmNumber(b, pos) : std::nullopt;
  // 32-bit floats, three of them in colour maps.
  return sized(width, height, b[1] == 'F' ? 12 : 4);
}

std::optional<PixelSize> radianceSize(Bytes b) {
  std::size_t pos = 0;
  while (true) {
    const Bytes piece = radiancePiece(b, pos);
    if (piece.empty() || piece[0] == '\n') return std::nullopt;
    if (cString(piece) == "FORMAT=32-bit_rle_rgbe\n") break;
  }
  while (true) {
    const Bytes piece = radiancePiece(b, pos);
    if (piece.empty()) return std::nullopt;
    if (piece[0] == '\n') break;
  }
  const Bytes resolution = radiancePiece(b, pos);
  if (resolution.empty()) return std::nullopt;
  return radianceResolution(cString(resolution));
}

}  // namespace imageio::detail
