/*
 * Resolves bundled resource paths, reads UTF-8 text files, copies and removes files or folder
 * trees, sleeps, and turns UTF-8 into 32-bit wide text. decodeUtf8 is shared by ReadTextFile,
 * which only uses it to check the bytes, and by Utf8ToWide, which keeps its result. The C entry
 * points turn null pointers into a refusal and then call the std::string forms.
 */
#include "CopyFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "ResourceLocator.h"
#include "docapi.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxResourceName = 255;
constexpr std::size_t kMaxResourceType = 127;

static_assert(sizeof(wchar_t) == 4, "wide text holds 32-bit characters");

// Strict UTF-8 decoding: the code points, or nothing when the text is not valid UTF-8.
std::optional<std::wstring> decodeUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  // Each pass takes one whole sequence. For example, C3 A9 gives cp = (0xC3 & 0x1F) << 6 | (0xA9 &
  // 0x3F) = 0xE9.
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t cp;
    char32_t minimum;
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    // A sequence cut short by the end of the text is invalid, not read past the end.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    // minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogate halves
    // and values above U+10FFFF are rejected too.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(static_cast<wchar_t>(cp));
    i += length;
  }
  return out;
}

}  // namespace

std::string PathForResource(std::string_view name, std::string_view type) {
  std::string file(name);
  if (!type.empty()) {
    file += '.';
    file += type;
  }
  return bundle::findResource(file).string();
}

std::string ResourcePath(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view name = fileName.substr(0, dot);
  const std::string_view type = fileName.substr(dot + 1);
  // Limits of 255 bytes for the name and 127 for the type, counted after the split at the last
  // '.'.
  if (name.size() > kMaxResourceName || type.size() > kMaxResourceType) return {};
  return PathForResource(name, type);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return {};
  std::string text = std::move(content).str();
  // The bytes are returned unchanged; decoding only decides whether they are returned at all.
  return decodeUtf8(text) ? text : std::string();
}

bool CopyFile(const std::string& source, const std::string& target) {
  std::error_code ec;
  // Copying a file onto itself would remove it first.
  if (fs::equivalent(source, target, ec)) return false;
  // The old target goes first, and its error is cleared, so the result is only whether the copy
  // itself worked.
  fs::remove_all(target, ec);
  ec.clear();
  // recursive copies folder trees; copy_symlinks copies links as links rather than what they point
  // to.
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  return !ec;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// The public header's forms for C callers.
extern "C" bool CopyFile(const char* source, const char* target) {
  // A null path gives false without touching anything.
  return source && target && CopyFile(std::string(source), std::string(target));
}

extern "C" void RemoveFile(const char* path) {
  if (path) RemoveFile(std::string(path));
}

void SleepSeconds(double seconds) {
  // Zero, negative and NaN durations return at once.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::wstring Utf8ToWide(std::string_view text) { return decodeUtf8(text).value_or(std::wstring()); }
