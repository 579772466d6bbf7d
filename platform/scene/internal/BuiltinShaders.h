#pragma once
// Sources of the kit's own programs, compiled by the program cache on first use.

#include <string_view>

namespace scene::detail {

struct BuiltinShader {
  std::string_view key;
  std::string_view vertex;
  std::string_view fragment;
  bool texCoords;  // binds a_texCoord besides a_position
  bool colours = false;  // binds a_color
};

// Null for a key that is not built in.
const BuiltinShader* findBuiltinShader(std::string_view key);

}  // namespace scene::detail
