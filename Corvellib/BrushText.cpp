/*
 * Reads brush setting text into a Brush line by line. LoadBrushSettingFromFile and
 * LoadBrushSettingFromText split the input into lines, and ParseBrushLine splits each line at "|".
 * ParseSettingLine sets the base value from the first piece, and each further piece becomes one
 * input curve through ParseMappingPart and ParseMappingPoint. Every name, piece and point is
 * copied into a fixed buffer by copy_bounded, so an overlong part is cut or dropped instead of
 * overrunning.
 */
#include "BrushText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Brush.h"

namespace corvel {

namespace {

bool is_blank(char c) { return c == ' '; }

const char* skip_blanks(const char* text) {
  while (is_blank(*text)) ++text;
  return text;
}

// Copies at most n characters of text into out (size bytes); false when they did not fit.
bool copy_bounded(char* out, std::size_t size, const char* text, std::size_t n) {
  // n < size keeps a byte for the terminator: with size 30, a 29-character name fits, while a
  // 30-character one is cut to 29 and reports false.
  const bool fits = n < size;
  if (!fits) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return fits;
}

}  // namespace

locale_t c_locale() {
  // A function-local static, so the locale is created once, on the first call, and shared by every
  // later caller.
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  return locale;
}

double c_atof(const char* text) { return strtod_l(text, nullptr, c_locale()); }

const char* NextToken(char* out, std::size_t out_size, const char* text, char separator,
                      bool* too_long) {
  while (is_blank(*text) || *text == separator) ++text;
  const char* end = std::strchr(text, separator);
  const std::size_t n = end ? std::size_t(end - text) : std::strlen(text);
  const bool fits = copy_bounded(out, out_size, text, n);
  if (too_long) *too_long = !fits;
  return end ? end + 1 : nullptr;
}

const char* GetNextLineData(const char* text, char* line, std::size_t line_size, bool* too_long) {
  const char* end = std::strchr(text, '\n');
  if (!end) return nullptr;
  std::size_t n = std::size_t(end - text);
  // Drops the "\r" of a "\r\n" line ending, so Windows-style text parses like Unix text.
  if (n > 0 && text[n - 1] == '\r') --n;
  const bool fits = copy_bounded(line, line_size, text, n);
  if (too_long) *too_long = !fits;
  return end + 1;
}

int ParseSettingLine(const char* text, Brush* brush) {
  const char* blank = std::strchr(text, ' ');
  if (!blank) return -1;
  char name[kMaxName];
  if (!copy_bounded(name, sizeof name, text, std::size_t(blank - text))) return -2;
  const int id = find_brush_setting(name);
  if (id < 0) return -2;
  brush->set_base_value(id, float(c_atof(blank + 1)));
  return id;
}

int ParseMappingPoint(int setting, int input, int index, const char* text, Brush* brush) {
  while (is_blank(*text) || *text == '(') ++text;
  char point[kMaxPiece];
  copy_bounded(point, sizeof point, text, std::strlen(text));
  // strrchr finds the last ")", so "0.5 1)" becomes "0.5 1". A point longer than 499 characters is
  // silently cut here, since the fit result is ignored.
  if (char* close = std::strrchr(point, ')')) *close = '\0';
  const char* blank = std::strchr(point, ' ');
  if (!blank) return -1;
  char x[kMaxPointText];
  // Only the x text is held to 49 characters. The y text is everything after the blank, and c_atof
  // stops reading it at the first character that cannot belong to a number.
  if (!copy_bounded(x, sizeof x, point, std::size_t(blank - point))) return -1;
  brush->set_mapping_point(setting, input, index, float(c_atof(x)), float(c_atof(blank + 1)));
  return 0;
}

int ParseMappingPart(const char* piece, int setting, Brush* brush) {
  piece = skip_blanks(piece);
  const char* blank = std::strchr(piece, ' ');
  if (!blank) return -1;
  char name[kMaxName];
  if (!copy_bounded(name, sizeof name, piece, std::size_t(blank - piece))) return -2;
  const int input = find_brush_input(name);
  if (input < 0) return -2;

  int commas = 0;
  // Counts the commas from the blank onward to size the curve: "pressure (0 0), (1 1)" has one
  // comma, which gives two points.
  for (const char* p = blank; *p; ++p) commas += *p == ',';
  if (!brush->set_mapping_n(setting, input, commas + 1)) return 0;  // 1 or over 8 points

  const char* rest = blank;
  for (int index = 0; rest; ++index) {
    char point[kMaxPiece];
    bool too_long = false;
    rest = NextToken(point, sizeof point, rest, ',', &too_long);
    // An overlong point is skipped, but index still advances, so the points after it keep their
    // positions.
    if (!too_long) ParseMappingPoint(setting, input, index, point, brush);
  }
  return 0;
}

void ParseBrushLine(const char* line, Brush* brush) {
  // A line without "|" carries only a base value.
  if (!std::strchr(line, '|')) {
    ParseSettingLine(line, brush);
    return;
  }
  char piece[kMaxPiece];
  bool too_long = false;
  const char* rest = NextToken(piece, sizeof piece, line, '|', &too_long);
  // A first piece over 499 characters drops the whole line, curves included.
  if (too_long) return;
  const int setting = ParseSettingLine(piece, brush);
  if (setting < 0) return;  // the curves of an unknown setting go with it
  while (rest) {
    rest = NextToken(piece, sizeof piece, rest, '|', &too_long);
    if (!too_long && piece[0] != '\0') ParseMappingPart(piece, setting, brush);
  }
}

int LoadBrushSettingFromFile(const char* path, Brush* brush) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) return -1;
  char line[kMaxLine];
  while (std::fgets(line, sizeof line, file)) {
    std::size_t n = std::strlen(line);
    // Strips "\n" and then "\r". fgets splits a line longer than 1023 characters into several
    // reads, and each read is parsed as a line of its own.
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
    if (n == 0) continue;
    ParseBrushLine(line, brush);
  }
  std::fclose(file);
  return 0;
}

int LoadBrushSettingFromText(const char* text, Brush* brush) {
  char line[kMaxLine];
  bool too_long = false;
  while (const char* next = GetNextLineData(text, line, sizeof line, &too_long)) {
    if (too_long) return -1;
    // Skips empty lines and one-character lines.
    if (std::strlen(line) > 1) ParseBrushLine(line, brush);
    text = next;
  }
  return 0;
}

}  // namespace corvel
