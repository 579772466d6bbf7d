/*
 * Resolves the default font file once and caches it under a mutex, so every later
 * GetDefaultFontFile returns the cached path until SetDefaultFontFile replaces it or clears it.
 * Resolution tries, in order, the path written in a text resource, fontconfig's match for one
 * named family, and then its match for "sans-serif". Each candidate is kept only when it is a
 * regular file that FreeType opens as a face.
 */
#include "DefaultFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <mutex>
#include <optional>

#include "Resources.h"

namespace {

std::mutex g_mutex;
// An empty optional means not resolved yet. An engaged empty string means resolution found
// nothing; it is not tried again until SetDefaultFontFile("") resets it.
std::optional<std::string> g_file;

std::string configuredFile() {
  std::optional<std::string> text = scene::Resources::readText("defaultfont.txt");
  if (!text) return {};
  std::string path = *text;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path;
}

std::string resolve() {
  const std::string configured = configuredFile();
  if (IsLoadableFontFile(configured)) return configured;
  std::string family;
  // fontconfig always matches something: take it only when it is the family asked for.
  std::string file = MatchFontFile("Arial Unicode MS", &family);
  if (family == "Arial Unicode MS" && IsLoadableFontFile(file)) return file;
  file = MatchFontFile("sans-serif");
  if (IsLoadableFontFile(file)) return file;
  return {};
}

}  // namespace

std::string GetDefaultFontFile() {
  std::lock_guard lock(g_mutex);
  // resolve runs while the lock is held, so callers that arrive together wait for a single
  // resolution.
  if (!g_file) g_file = resolve();
  return *g_file;
}

void SetDefaultFontFile(const std::string& path) {
  std::lock_guard lock(g_mutex);
  if (path.empty()) {
    g_file.reset();
  } else {
    g_file = path;
  }
}

bool IsLoadableFontFile(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
  FT_Library library = nullptr;
  // Each check creates its own FreeType library and releases it before returning. The face is
  // opened only as a test and is closed at once.
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  const bool loads = FT_New_Face(library, path.c_str(), 0, &face) == 0;
  if (loads) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return loads;
}

std::string MatchFontFile(const std::string& pattern, std::string* family) {
  FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!query) return {};
  FcConfigSubstitute(nullptr, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, query, &result);
  FcPatternDestroy(query);
  std::string file;
  if (match) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
      file = reinterpret_cast<const char*>(value);
    }
    if (family && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) {
      *family = reinterpret_cast<const char*>(value);
    }
    FcPatternDestroy(match);
  }
  return file;
}
