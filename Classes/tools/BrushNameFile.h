#pragma once
// Brush name files: the bundle's brush lists and the user's favourites file. A file is plain text
// read as white-space separated tokens, one name each, in file order, without comments; a missing
// or unreadable file is an empty list. The favourites file is rewritten as one name a line
// through a temporary file in its folder and a rename, so a failed or interrupted write leaves
// the old file whole. Names go on to bundle pictures and package entries only as bare names.

#include <string>
#include <vector>

namespace tools {

std::vector<std::string> readBrushNames(const std::string& path);
// The tokens of a text.
std::vector<std::string> splitBrushNames(const std::string& text);
// Writes every name followed by a line feed. False, with the old file untouched, on failure.
bool writeBrushNames(const std::string& path, const std::vector<std::string>& names);
// A brush name usable as a picture and a package entry: bare (no folder part, not "." or ".."),
// so that name + "_prev.png" and name + ".bru" stay inside the bundle.
bool isUsableBrushName(const std::string& name);

}  // namespace tools
