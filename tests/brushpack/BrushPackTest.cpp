/*
 * Checks the brush file checker and the packing tool against the shipped brush sources and against
 * files written into a temporary directory. `source` reads a shipped brush whole, and `write`
 * replaces a file's content. The checker tests expect each faulty text to give exactly one message
 * of the form name:line: problem. The tool tests expect a refused run to return nonzero, name the
 * file and line, and leave no output file. A bad password file must end with status 1 without its
 * content appearing in the error text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BrushChecker.h"
#include "BrushPacker.h"
#include "TempDir.h"

namespace {

std::string source(const std::string& name) {
  // Read in binary so line ends reach the checker unchanged, since it rules on them, for instance
  // on a missing final line end.
  std::ifstream in(std::string(TAMLIVO_BRUSH_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const std::string& path, const std::string& text) {
  // Truncating makes a second write to the same path replace the old text instead of leaving a
  // longer tail behind.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

TEST(BrushPack, OurBrushesAreClean) {
  for (const char* name : {"brush_1.bru", "pen_1.bru", "eraser_1.bru"}) {
    // Comparing with an empty vector prints every reported problem on failure, and the streamed
    // name tells which brush it was.
    EXPECT_EQ(brushpack::check_brush_text(name, source(name)), std::vector<std::string>{}) << name;
  }
}

TEST(BrushPack, CheckerNamesWhatTheEngineWouldIgnore) {
  const std::pair<const char*, const char*> cases[] = {
      {"opaque 1\nhardnes 1\n", "b.bru:2: unknown setting 'hardnes'"},
      {"opaque 1|pressur (0 0), (1 1)\n", "b.bru:1: unknown input 'pressur'"},
      {"opaque 1|pressure (0 0)\n", "b.bru:1: a curve needs 2 to 8 points, not 1"},
      {"opaque 1|pressure (0 0),(1 1),(2 2),(3 3),(4 4),(5 5),(6 6),(7 7),(8 8)\n",
       "b.bru:1: a curve needs 2 to 8 points, not 9"},
      {"opaque 1|pressure (0 0), (1 1), (0.5 2)\n", "b.bru:1: point x decreases"},
      {"opaque 1|pressure (0 0), (1)\n", "b.bru:1: point without a blank"},
      {"opaque 1|pressure (0 0), (1 1),\n", "b.bru:1: point '' is not (x y)"},
      {"opaque 1\nopaque 2\n", "b.bru:2: setting 'opaque' given twice"},
      {"opaque nan\n", "b.bru:1: not a finite number"},
      {"opaque 1|pressure (0 0), (inf 1)\n", "b.bru:1: not a finite number in a point"},
      {"opaque abc\n", "b.bru:1: not a number"},
      {"opaque 1\nx\n", "b.bru:2: a line must have 2 to 1023 characters"},
      {"opaque 1\n\n", "b.bru:2: a line must have 2 to 1023 characters"},
      {"opaque 1\n", nullptr},
      {"opaque 1", "b.bru:1: no final line end"},
  };
  for (const auto& [text, problem] : cases) {
    const std::vector<std::string> found = brushpack::check_brush_text("b.bru", text);
    if (!problem) {
      EXPECT_TRUE(found.empty()) << text;
    } else {
      ASSERT_EQ(found.size(), 1u) << text;
      EXPECT_EQ(found[0], problem);
    }
  }
  // The line "opaque 1 " is 9 characters; adding 1020 zeros makes 1029, over the 1023 limit, so
  // exactly one problem is expected.
  EXPECT_EQ(brushpack::check_brush_text("b.bru", "opaque 1 " + std::string(1020, '0') + "\n").size(), 1u);
}

TEST(BrushPack, ToolRefusesABadFileNamingItsLine) {
  test::TempDir dir;
  write(dir / "key", "Tool-Password-16\n");
  std::string pen = source("pen_1.bru");
  pen.replace(pen.find("hardness 1"), 10, "hardnes 1");
  write(dir / "pen_1.bru", pen);
  std::ostringstream out, err;
  EXPECT_NE(brushpack::run_brushpack({"--password-file", dir / "key", "--out", dir / "p.dat",
                                      dir / "pen_1.bru"},
                                     out, err),
            0);
  EXPECT_NE(err.str().find((dir / "pen_1.bru").string() + ":5: unknown setting 'hardnes'"),
            std::string::npos)
      << err.str();
  // A refused run must not leave a partial pack behind.
  EXPECT_FALSE(std::ifstream(dir / "p.dat").good());

  write(dir / "bad-key", "short\n");
  std::ostringstream err2;
  EXPECT_EQ(brushpack::run_brushpack({"--password-file", dir / "bad-key", "--out", dir / "p.dat",
                                      std::string(TAMLIVO_BRUSH_SOURCE_DIR) + "/pen_1.bru"},
                                     out, err2),
            1);
  // The password file's text must never appear in the error output.
  EXPECT_EQ(err2.str().find("short"), std::string::npos);
}

TEST(BrushPack, ToolPacksUnderLowerCaseNames) {
  test::TempDir dir;
  write(dir / "key", "Tool-Password-16\n");
  write(dir / "Soft_2.BRU", "opaque 1\nhardness 0.5\n");
  std::ostringstream out, err;
  ASSERT_EQ(brushpack::run_brushpack({"--password-file", dir / "key", "--out", dir / "p.dat",
                                      dir / "Soft_2.BRU"},
                                     out, err),
            0)
      << err.str();
  EXPECT_EQ(out.str(), "packed 1 brushes into " + (dir / "p.dat").string() + "\n");
  std::ostringstream usage;
  // A run without a password file or any brush file is a usage error with status 2.
  EXPECT_EQ(brushpack::run_brushpack({"--out", dir / "p.dat"}, out, usage), 2);
}
