#pragma once
// The font a text layer falls back to. At first use it resolves to the first of these that loads:
// the configured file (the resource "defaultfont.txt", written by the build), fontconfig's match
// for "Arial Unicode MS" when that family is really installed, fontconfig's match for
// "sans-serif". A host or a test may set the file instead, which then holds as it is.

#include <string>

inline constexpr int kDefaultFontSize = 72;

// The default font file; empty only when nothing at all loads.
std::string GetDefaultFontFile();
// Overrides the resolution; an empty path resolves afresh at the next use.
void SetDefaultFontFile(const std::string& path);
// A regular file that FreeType opens as a font face.
bool IsLoadableFontFile(const std::string& path);
// The file fontconfig matches for a pattern such as "DejaVu Sans" and the family it matched;
// empty path when there is none.
std::string MatchFontFile(const std::string& pattern, std::string* family = nullptr);
