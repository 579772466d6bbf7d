/*
 * Finds font files through fontconfig and rasterises text with FreeType into an 8-bit coverage
 * bitmap. findFontFile turns a name into a path, and faceFor keeps one FreeType face per path for
 * the process. decodeUtf8 turns text into code points. renderText measures every line, then draws
 * its glyphs. One mutex serialises the fontconfig lookup and all use of the shared FreeType
 * library and faces.
 */
#include "internal/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

namespace scene::detail {

namespace {

std::mutex g_mutex;

// One library and one face per file for the process; FreeType frees them at exit with the process.
FT_Face faceFor(const std::string& file) {
  static FT_Library library = nullptr;
  static auto* faces = new std::map<std::string, FT_Face>;
  if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
  // A failed open is cached as null too, so a bad file is not retried on later calls.
  if (auto it = faces->find(file); it != faces->end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) face = nullptr;
  faces->emplace(file, face);
  return face;
}

}  // namespace

std::string findFontFile(const std::string& name) {
  std::error_code ec;
  // A name with a slash that names an existing file is taken as a path as it stands.
  if (name.find('/') != std::string::npos && std::filesystem::is_regular_file(name, ec)) return name;
  std::string family = name, style;
  // The name splits into family and style at the first dash: "Sans-BoldItalic" asks for family
  // Sans, bold weight and italic slant, while a leading dash or no dash keeps the whole name as
  // the family.
  if (auto dash = name.find('-'); dash != std::string::npos && dash > 0) {
    family = name.substr(0, dash);
    style = name.substr(dash + 1);
  }
  std::lock_guard lock(g_mutex);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (style.find("Bold") != std::string::npos) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
  if (style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos) {
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

std::u32string decodeUtf8(const std::string& text) {
  std::u32string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    // The lead byte sets the length (1 to 4, else 0), and each continuation byte adds six bits:
    // 0xC3 0xA9 gives (0x03 << 6) | 0x29 = U+00E9.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t code = length == 1 ? c : length == 2 ? c & 0x1f : length == 3 ? c & 0x0f : c & 0x07;
    bool ok = length > 0 && i + std::size_t(length) <= n;
    for (int k = 1; ok && k < length; ++k) {
      ok = (s[i + std::size_t(k)] & 0xc0) == 0x80;
      code = (code << 6) | (s[i + std::size_t(k)] & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid too.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (code < kMin[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))) ok = false;
    // A bad sequence yields U+FFFD and skips only its lead byte, so decoding picks up again at the
    // next byte.
    if (!ok) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(code);
    i += std::size_t(length);
  }
  return out;
}

bool renderText(const std::string& fontFile, float pixelSize, const std::u32string& text, RenderedText& out) {
  std::lock_guard lock(g_mutex);
  out = {};
  FT_Face face = faceFor(fontFile);
  if (!face || FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(1.0f, std::round(pixelSize)))) != 0) return false;
  if (text.empty()) return true;

  std::vector<std::u32string> lines(1);
  for (char32_t c : text) {
    if (c == U'\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  const bool kerning = FT_HAS_KERNING(face);
  // Walks one line, dividing FreeType's 26.6 fixed point by 64 to get pixels and adding kerning
  // between glyph pairs. A glyph that fails to load is skipped with no advance. The first pass
  // only measures; the second draws each glyph at its pen position.
  auto advances = [&](const std::u32string& line, auto&& glyph) {
    double pen = 0;
    FT_UInt previous = 0;
    for (char32_t c : line) {
      const FT_UInt index = FT_Get_Char_Index(face, c);
      if (kerning && previous && index) {
        FT_Vector delta;
        FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
        pen += delta.x / 64.0;
      }
      if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
      glyph(pen, index);
      pen += face->glyph->advance.x / 64.0;
      previous = index;
    }
    return pen;
  };

  double widest = 0;
  for (const auto& line : lines) widest = std::max(widest, advances(line, [](double, FT_UInt) {}));
  const double lineHeight = face->size->metrics.height / 64.0;
  const double ascender = face->size->metrics.ascender / 64.0;
  out.width = int(std::ceil(widest));
  // Height counts every line, empty ones included: a line height of 18.5 with two lines gives 37
  // rows.
  out.height = int(std::ceil(lineHeight * double(lines.size())));
  // Text made only of newlines measures 0 wide and ends as an empty bitmap, yet the call still
  // succeeds.
  if (out.width == 0 || out.height == 0) {
    out = {};
    return true;
  }
  out.coverage.assign(std::size_t(out.width) * std::size_t(out.height), 0);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const double baseline = double(l) * lineHeight + ascender;
    advances(lines[l], [&](double pen, FT_UInt) {
      if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      const int x0 = int(std::lround(pen)) + face->glyph->bitmap_left;
      const int y0 = int(std::lround(baseline)) - face->glyph->bitmap_top;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = y0 + int(row);
        if (y < 0 || y >= out.height) continue;
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const int x = x0 + int(col);
          if (x < 0 || x >= out.width) continue;
          std::uint8_t& dst = out.coverage[std::size_t(y) * std::size_t(out.width) + std::size_t(x)];
          // Coverage is one byte per pixel in rows from the top, and overlapping glyphs keep the
          // larger value instead of adding, so no pixel goes past 255.
          dst = std::max(dst, bitmap.buffer[std::ptrdiff_t(row) * bitmap.pitch + col]);
        }
      }
    });
  }
  return true;
}

}  // namespace scene::detail
