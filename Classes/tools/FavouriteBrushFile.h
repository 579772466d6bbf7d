#pragma once
// The favourites file: brush names separated by white space, read in file order; written one
// name per line. A file that cannot be read is empty. Writing goes through a temporary file in
// the same folder and a rename, so a failed or interrupted write leaves the old file whole.

#include <string>
#include <vector>

namespace tools {

std::vector<std::string> readFavouriteBrushFile(const std::string& path);
// False, with the old file untouched and no temporary file left, when it cannot be written.
bool writeFavouriteBrushFile(const std::string& path, const std::vector<std::string>& names);

}  // namespace tools
