/*
 * Checks a brush setting text line by line. Each line holds a known setting name, a blank and one
 * number, then optional "|" pieces, each naming a known input followed by 2 to 8 comma-separated
 * "(x y)" points. Problems are collected in text order as "name:line: reason", and a line can
 * yield several. Numbers are judged the way the engine's C-locale parser reads them. The corvel
 * lookups and limits decide which names and lengths are accepted.
 */
#include "BrushChecker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "BrushSettings.h"
#include "BrushText.h"

namespace brushpack {

namespace {

// Parsed like c_atof, but the whole text must be one finite number.
const char* number_problem(const std::string& text) {
  // The finiteness check below uses this value, read from the untrimmed text.
  const double v = corvel::c_atof(text.c_str());
  std::size_t end = text.find_last_not_of(' ');
  const std::string trimmed = end == std::string::npos ? "" : text.substr(0, end + 1);
  // Trailing blanks are cut above and leading ones skipped here, so " 9 " is accepted while "" or
  // "   " is a missing number.
  const std::size_t start = trimmed.find_first_not_of(' ');
  if (start == std::string::npos) return "missing number";
  // strtod_l in the C locale, as the engine reads it; the rest must be empty.
  char* stop = nullptr;
  // stop lands on the first character strtod_l could not use, so "3x" stops at 'x' and ".", which
  // parses nothing, stops at its start.
  strtod_l(trimmed.c_str() + start, &stop, corvel::c_locale());
  if (*stop != '\0') return "not a number";
  // A text that parses to its end but gives infinity or NaN is still refused.
  if (!std::isfinite(v)) return "not a finite number";
  return nullptr;
}

// Always returns at least one part: "" gives {""}, "a||b" gives {"a", "", "b"}, and a trailing
// separator gives a trailing empty part.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t next = text.find(separator, pos);
    parts.push_back(text.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    if (next == std::string::npos) return parts;
    pos = next + 1;
  }
}

// Only spaces are trimmed; tabs stay.
std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Problems of one curve piece of a setting; the piece as the text after its "|".
void check_curve(const std::string& piece, std::vector<std::string>* problems) {
  const std::string body = trim(piece);
  // The first blank separates the input name from the point list.
  const std::size_t blank = body.find(' ');
  if (blank == std::string::npos) return problems->push_back("curve without points");
  const std::string input = body.substr(0, blank);
  // Over-long names are refused before the lookup sees them.
  if (input.size() >= corvel::kMaxName || corvel::find_brush_input(input.c_str()) < 0)
    return problems->push_back("unknown input '" + input + "'");
  const std::vector<std::string> points = split(body.substr(blank + 1), ',');
  if (points.size() < 2 || points.size() > 8)
    return problems->push_back("a curve needs 2 to 8 points, not " + std::to_string(points.size()));
  // Starting at minus infinity lets any first x pass; equal x values in a row are allowed, only a
  // drop is refused.
  double previous_x = -INFINITY;
  for (const std::string& p : points) {
    // Each point returns on its first problem, so a curve reports at most one.
    std::string point = trim(p);
    if (point.size() < 2 || point.front() != '(' || point.back() != ')')
      return problems->push_back("point '" + point + "' is not (x y)");
    point = trim(point.substr(1, point.size() - 2));
    const std::size_t gap = point.find(' ');
    if (gap == std::string::npos) return problems->push_back("point without a blank");
    // For "(0.5  1)" x is "0.5" and y is the trimmed "1"; x is everything before the first blank.
    const std::string x = point.substr(0, gap), y = trim(point.substr(gap + 1));
    if (x.size() >= corvel::kMaxPointText) return problems->push_back("point x too long");
    for (const std::string* v : {&x, &y}) {
      if (const char* why = number_problem(*v)) return problems->push_back(std::string(why) + " in a point");
    }
    const double xv = corvel::c_atof(x.c_str());
    if (xv < previous_x) return problems->push_back("point x decreases");
    previous_x = xv;
  }
}

}  // namespace

std::vector<std::string> check_brush_text(const std::string& name, const std::string& text) {
  std::vector<std::string> out;
  auto report = [&](int line, const std::string& why) {
    out.push_back(name + ":" + std::to_string(line) + ": " + why);
  };
  if (text.empty() || text.back() != '\n') report(int(std::count(text.begin(), text.end(), '\n')) + 1, "no final line end");

  std::set<int> seen;
  int number = 0;
  std::size_t pos = 0;
  // A final line end leaves pos at the text size, so no empty line is counted after it.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    // CRLF line ends are accepted; the length check below counts without the '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() <= 1 || line.size() > corvel::kMaxLine - 1) {
      report(number, "a line must have 2 to 1023 characters");
      continue;
    }
    // split always yields pieces[0], the setting and its value before any "|".
    const std::vector<std::string> pieces = split(line, '|');
    const std::string& head = pieces[0];
    const std::size_t blank = head.find(' ');
    // A blank at position 0 means an empty setting name.
    if (blank == std::string::npos || blank == 0) {
      report(number, "expected a setting name, a blank and a value");
      continue;
    }
    const std::string setting = head.substr(0, blank);
    const int id = setting.size() < corvel::kMaxName ? corvel::find_brush_setting(setting.c_str()) : -1;
    if (id < 0) {
      report(number, "unknown setting '" + setting + "'");
      continue;
    }
    // A repeated setting is reported, but its line is still checked in full.
    if (!seen.insert(id).second) report(number, "setting '" + setting + "' given twice");
    // The value is everything after the first blank, so "radius 1 2" fails as not a number.
    if (const char* why = number_problem(head.substr(blank + 1))) report(number, why);
    std::set<int> inputs;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      if (pieces[i].size() >= corvel::kMaxPiece) {
        report(number, "curve too long");
        continue;
      }
      std::vector<std::string> problems;
      check_curve(pieces[i], &problems);
      for (const std::string& p : problems) report(number, p);
      // The input is looked up again here, since check_curve only reports problems and hands back
      // no result.
      const std::string body = trim(pieces[i]);
      const int input = corvel::find_brush_input(body.substr(0, body.find(' ')).c_str());
      // Only curves without problems count toward duplicates, so a broken curve cannot also raise
      // "input given twice".
      if (problems.empty() && !inputs.insert(input).second) report(number, "input given twice");
    }
  }
  return out;
}

}  // namespace brushpack
