#pragma once
// FreeType faces for labels: font file lookup through fontconfig and text rasterisation.

#include <cstdint>
#include <string>
#include <vector>

namespace scene::detail {

// A font file for a name: a readable path is taken as it is; otherwise "Family-Style" is split
// (fontconfig reads "-" as a size) and matched. Empty when nothing matches.
std::string findFontFile(const std::string& name);

// UTF-8 to code points; an invalid byte becomes U+FFFD.
std::u32string decodeUtf8(const std::string& text);

struct RenderedText {
  int width = 0, height = 0;
  std::vector<std::uint8_t> coverage;  // width × height bytes, top row first
};

// Lays the lines out at the pixel size and draws their coverage. False when the font cannot be loaded.
bool renderText(const std::string& fontFile, float pixelSize, const std::u32string& text, RenderedText& out);

}  // namespace scene::detail
