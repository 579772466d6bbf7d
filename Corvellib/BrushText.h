#pragma once
// The brush setting text: one setting a line, its base value and optional input curves, e.g.
//   opaque_multiply 0|pressure (0 0), (1 1)
// Anything that does not fit is ignored line by line or piece by piece.

#include <cstddef>

#include <locale.h>

namespace corvel {

class Brush;

constexpr std::size_t kMaxLine = 1024;     // 1023 characters and the terminator
constexpr std::size_t kMaxPiece = 500;     // one "|" piece
constexpr std::size_t kMaxName = 30;       // a setting or input name
constexpr std::size_t kMaxPointText = 50;  // the x text of a point

// The C locale, for reading and formatting numbers whatever the process's locale is.
locale_t c_locale();
// A number as atof reads it in the C locale.
double c_atof(const char* text);

// Skips blanks and separators, copies the next token (up to a separator or the end) into out
// (out_size bytes with the terminator) and returns the text after that separator, or null when
// the token was the last. *too_long is set when the token did not fit (out holds its start).
const char* NextToken(char* out, std::size_t out_size, const char* text, char separator,
                      bool* too_long = nullptr);

// Copies the line up to the next "\n" (without it and without a "\r" before it) into line and
// returns the text after the "\n"; null when text holds no further "\n". *too_long is set when
// the line did not fit.
const char* GetNextLineData(const char* text, char* line, std::size_t line_size,
                            bool* too_long = nullptr);

// "name value": sets the base value; returns the setting index, -1 without a blank, -2 for an
// unknown name.
int ParseSettingLine(const char* text, Brush* brush);
// "input (x y), (x y)...": one curve; 0 done, -1 without a blank, -2 for an unknown input.
int ParseMappingPart(const char* piece, int setting, Brush* brush);
// "(x y)": one point; 0 done, -1 without a blank.
int ParseMappingPoint(int setting, int input, int index, const char* text, Brush* brush);
// One whole line, with or without curves.
void ParseBrushLine(const char* line, Brush* brush);

// 0, or -1 when the file cannot be opened for reading.
int LoadBrushSettingFromFile(const char* path, Brush* brush);
// A package entry's text: text after the last "\n" is not read, lines of one character are
// skipped, and a line longer than 1023 characters refuses the whole text (-1).
int LoadBrushSettingFromText(const char* text, Brush* brush);

}  // namespace corvel
