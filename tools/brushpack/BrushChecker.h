#pragma once
// Finds everything in a brush setting text that the engine would ignore or refuse, so that a
// packed brush holds exactly what its file says.

#include <string>
#include <vector>

namespace brushpack {

// One "name:line: reason" per problem; empty when the text is clean.
std::vector<std::string> check_brush_text(const std::string& name, const std::string& text);

}  // namespace brushpack
