// The library's file helpers: copying, removing, resource paths, text files and UTF-8.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "CopyFile.h"
#include "ResourceLocator.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DocumentHelpers, CopyFileReplacesButNeverCopiesOntoItself) {
  test::TempDir dir;
  const auto a = dir / "a.png", b = dir / "b.png";
  writeFile(a, "new bytes");
  writeFile(b, "old bytes that are longer");
  EXPECT_TRUE(CopyFile(a.string(), b.string()));
  // The older destination was longer, so an exact match shows it was truncated, not overwritten in
  // place.
  EXPECT_EQ(readFile(b), "new bytes");

  EXPECT_FALSE(CopyFile(a.string(), a.string()));
  EXPECT_EQ(readFile(a), "new bytes");
  // A different spelling of the same path is refused too, so the check compares the files, not the
  // strings.
  EXPECT_FALSE(CopyFile(a.string(), (dir / "." / "a.png").string()));
  EXPECT_EQ(readFile(a), "new bytes");

  // A missing source fails without leaving any destination file behind.
  EXPECT_FALSE(CopyFile((dir / "missing").string(), (dir / "c.png").string()));
  EXPECT_FALSE(fs::exists(dir / "c.png"));
}

TEST(DocumentHelpers, RemoveFileRemovesAFolderTree) {
  test::TempDir dir;
  fs::create_directories(dir / "tree" / "sub");
  writeFile(dir / "tree" / "sub" / "f", "x");
  writeFile(dir / "single", "x");
  RemoveFile((dir / "tree").string());
  RemoveFile((dir / "single").string());
  // A path that never existed is accepted quietly, and the two checks after it still run.
  RemoveFile((dir / "never-there").string());
  EXPECT_FALSE(fs::exists(dir / "tree"));
  EXPECT_FALSE(fs::exists(dir / "single"));
}

TEST(DocumentHelpers, ResourcePathSplitsAtTheLastDot) {
  test::TempDir dir;
  fs::create_directories(dir / "brushes");
  writeFile(dir / "brushes" / "brush_1.bru", "b");
  writeFile(dir / "a.b.c", "a");
  writeFile(dir / "noext", "n");
  bundle::setResourceRoot(dir.path());
  // The name is split at its last dot: "a.b.c" is found as base "a.b" with extension "c" at the
  // root. A name with no dot, a ".." name, or a 256-character name gives "".
  const std::pair<std::string, std::string> cases[] = {
      {"brush_1.bru", (dir / "brushes" / "brush_1.bru").string()},
      {"a.b.c", (dir / "a.b.c").string()},
      {"noext", ""},
      {"missing.bru", ""},
      {"../a.b.c", ""},
      {std::string(256, 'x') + ".bru", ""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(ResourcePath(name), expected) << name;
  EXPECT_EQ(PathForResource("brush_1", "bru"), (dir / "brushes" / "brush_1.bru").string());
  // The root is reset so later tests do not resolve against this temporary folder.
  bundle::setResourceRoot({});
}

TEST(DocumentHelpers, ReadTextFileNeedsValidUtf8) {
  test::TempDir dir;
  writeFile(dir / "ok.txt", "line one\nzweite Zeile: \xC3\xA9\n");
  writeFile(dir / "bad.txt", "abc\xC0\xAF");
  EXPECT_EQ(ReadTextFile((dir / "ok.txt").string()), "line one\nzweite Zeile: \xC3\xA9\n");
  // One overlong sequence makes the whole file read as "", not just the part before it.
  EXPECT_EQ(ReadTextFile((dir / "bad.txt").string()), "");
  EXPECT_EQ(ReadTextFile((dir / "missing.txt").string()), "");
}

TEST(DocumentHelpers, Utf8ToWideIsStrict) {
  // Any invalid input gives an empty string, never a partial decode. U+1F600 as a single wchar_t
  // relies on a 32-bit wchar_t.
  const std::pair<std::string, std::wstring> cases[] = {
      {"\xC3\xA9", {wchar_t(233)}},
      {"a\xE2\x82\xAC\xF0\x9F\x98\x80", {L'a', wchar_t(0x20AC), wchar_t(0x1F600)}},
      {"\xF4\x8F\xBF\xBF", {wchar_t(0x10FFFF)}},
      {"", {}},
      {"\xC3\x28", {}},          // not a continuation byte
      {"\xC0\xAF", {}},          // overlong
      {"\xE0\x80\xAF", {}},      // overlong
      {"\xED\xA0\x80", {}},      // surrogate
      {"\xF4\x90\x80\x80", {}},  // above U+10FFFF
      {"\xE2\x82", {}},          // cut short
      {"\xFF", {}},
  };
  for (const auto& [utf8, wide] : cases) EXPECT_EQ(Utf8ToWide(utf8), wide) << utf8;
}

}  // namespace
