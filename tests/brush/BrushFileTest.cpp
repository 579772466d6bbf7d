/*
 * Checks that brush setting text is parsed the same way whether it comes from a file, from a
 * string or from a package entry. A table of cases pairs each text with the base values and
 * mapping curves it should give. run_table writes each text to a temporary file, loads it both
 * ways and compares every setting and every input curve through expect_brush. A case may give the
 * string load its own result and settings, as for a last line without line end or a line over 1023
 * characters. Further tests repeat the table under a decimal-comma locale, refuse a missing file
 * and check which package entries load.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Brush.h"
#include "BrushPackage.h"
#include "BrushText.h"
#include "DecimalCommaLocale.h"
#include "PackageFixture.h"
#include "TempDir.h"

using corvel::Brush;

namespace {

// One expected curve, given by its setting id, input id, point count n and some of its points;
// expect_brush decides where each listed point must sit.
struct Curve {
  int setting, input, n;
  std::vector<std::pair<float, float>> points;  // the first points, in order
};

// Bases are keyed by setting id; the table shows opaque as 0, opaque_multiply as 1,
// radius_logarithmic as 3, hardness as 4 and speed1_gamma as 11.
struct Expected {
  std::map<int, float> bases;  // every other base stays 0
  std::vector<Curve> curves;   // every other curve stays empty
};

// entry_result and entry apply only to LoadBrushSettingFromText; the file load is always expected
// to return 0 and give the file settings.
struct Case {
  const char* what;
  std::string text;
  Expected file;
  // An entry reads the same unless given: its load result and what it sets.
  int entry_result = 0;
  // Left empty, expect_brush reuses file for the string load as well.
  std::optional<Expected> entry = std::nullopt;
};

// After "hardness 0.25" (13 characters) these 1020 blanks make a line of 1033 characters before
// its line end.
const std::string kLongTail(1020, ' ');

// Curve ids follow the texts: pressure is input 0, speed1 input 1, random input 3. Each line needs
// a blank after the name and a known name; a curve is kept only with 2 to 8 points. "nine points"
// and "one point" keep the base but give no curve, while "unknown setting with curves" drops the
// whole line. A trailing comma or a point without a blank still counts as a point, read as (0, 0),
// and a decreasing x is stored as (0, 0) too.
std::vector<Case> cases() {
  return {
      {"capitals", "OPAQUE 0.5\nRadius_Logarithmic 1\n", {{{0, 0.5f}, {3, 1}}, {}}},
      {"leading blank", " opaque 0.5\n", {}},
      {"no blank", "opaque\n", {}},
      {"no number", "hardness 3\nhardness abc\n", {{{4, 0}}, {}}},
      {"number prefix", "hardness  0.75xyz\n", {{{4, 0.75f}}, {}}},
      {"unknown name", "hardnes 1\n", {}},
      {"name of 30 characters", "speed1_slownessxxxxxxxxxxxxxxx 1\n", {}},
      {"no final line end", "hardness 0.5\nradius_logarithmic 2.5", {{{4, 0.5f}, {3, 2.5f}}, {}}, 0,
       Expected{{{4, 0.5f}}, {}}},
      {"carriage returns", "hardness 0.7\r\nopaque 0.25\r\n", {{{4, 0.7f}, {0, 0.25f}}, {}}},
      {"empty and one-character lines", "\n\nx\nhardness 0.5\n", {{{4, 0.5f}}, {}}},
      {"curve", "opaque_multiply 0|pressure (0 0), (1 1)\n",
       {{}, {{1, 0, 2, {{0, 0}, {1, 1}}}}}},
      {"two curves, blanks around pieces", "opaque 0.5| speed1 (0 1), (2 3) |random (1 0), (1 5), (2 2)\n",
       {{{0, 0.5f}}, {{0, 1, 2, {{0, 1}, {2, 3}}}, {0, 3, 3, {{1, 0}, {1, 5}, {2, 2}}}}}},
      {"one point", "opaque 1|pressure (0 0)\n", {{{0, 1}}, {}}},
      {"nine points", "opaque 1|pressure (0 0),(1 1),(2 2),(3 3),(4 4),(5 5),(6 6),(7 7),(8 8)\n",
       {{{0, 1}}, {}}},
      {"eight points", "opaque 1|pressure (0 0),(1 1),(2 2),(3 3),(4 4),(5 5),(6 6),(7 9)\n",
       {{{0, 1}}, {{0, 0, 8, {{0, 0}, {1, 1}, {6, 6}, {7, 9}}}}}},
      {"trailing comma", "opaque 0|pressure (0.5 1), (1 2),\n",
       {{}, {{0, 0, 3, {{0.5f, 1}, {1, 2}, {0, 0}}}}}},
      {"decreasing x", "opaque 0|pressure (0 0), (1 1), (0.5 2)\n",
       {{}, {{0, 0, 3, {{0, 0}, {1, 1}, {0, 0}}}}}},
      {"point without blank", "opaque 0|pressure (0 0), (1), (2 2)\n",
       {{}, {{0, 0, 3, {{0, 0}, {0, 0}, {2, 2}}}}}},
      {"unknown setting with curves", "opaqueness 1|pressure (0 0), (1 1)\n", {}},
      {"unknown input", "opaque 1|pressur (0 0), (1 1)\n", {{{0, 1}}, {}}},
      {"later line wins", "opaque 1|pressure (0 0), (1 1)\nopaque 2|pressure (0 5), (1 6), (2 7)\n",
       {{{0, 2}}, {{0, 0, 3, {{0, 5}, {1, 6}, {2, 7}}}}}},
      // A file reads the long line in pieces; an entry stops there, keeping what came before.
      {"line over 1023 characters", "opaque 1\nhardness 0.25" + kLongTail + "\nspeed1_gamma 2\n",
       {{{0, 1}, {4, 0.25f}, {11, 2}}, {}}, -1, Expected{{{0, 1}}, {}}},
  };
}

// Walks every setting and every input: a base not in the map must be exactly 0 and a curve not
// listed must have n 0. If several Curve entries name the same pair, the last one is used.
void expect_brush(const Brush& brush, const Expected& e, const std::string& what) {
  for (int id = 0; id < corvel::BRUSH_SETTINGS_COUNT; ++id) {
    const auto it = e.bases.find(id);
    EXPECT_EQ(brush.get_base_value(id), it == e.bases.end() ? 0.0f : it->second) << what << " base " << id;
    for (int input = 0; input < corvel::BRUSH_INPUTS_COUNT; ++input) {
      const corvel::MappingCurve& c = brush.mapping(id).curve(input);
      const Curve* want = nullptr;
      for (const Curve& w : e.curves) {
        if (w.setting == id && w.input == input) want = &w;
      }
      if (!want) {
        EXPECT_EQ(c.n, 0) << what << " curve " << id << "/" << input;
        continue;
      }
      EXPECT_EQ(c.n, want->n) << what;
      for (std::size_t i = 0; i < want->points.size(); ++i) {
        // The first two points are checked at indexes 0 and 1 and the rest against the end of the
        // curve; for "eight points" with n 8 and four points the indexes are 0, 1, 8 - 4 + 2 = 6
        // and 7.
        const std::size_t at = i < 2 ? i : std::size_t(want->n) - want->points.size() + i;
        EXPECT_EQ(c.xvalues[at], want->points[i].first) << what << " point " << at;
        EXPECT_EQ(c.yvalues[at], want->points[i].second) << what << " point " << at;
      }
    }
  }
}

// Every case overwrites the same case.bru, so each case is loaded on its own into fresh Brush
// objects.
void run_table() {
  test::TempDir dir;
  for (const Case& c : cases()) {
    const std::string path = dir / "case.bru";
    brushtest::write_bytes(path, c.text);
    Brush from_file;
    EXPECT_EQ(corvel::LoadBrushSettingFromFile(path.c_str(), &from_file), 0) << c.what;
    expect_brush(from_file, c.file, std::string(c.what) + " (file)");

    Brush from_entry;
    EXPECT_EQ(corvel::LoadBrushSettingFromText(c.text.c_str(), &from_entry), c.entry_result) << c.what;
    expect_brush(from_entry, c.entry ? *c.entry : c.file, std::string(c.what) + " (entry)");
  }
}

}  // namespace

TEST(BrushFile, TextsGiveTheirBasesAndCurves) { run_table(); }

// Under a decimal comma "2.5" must still read as 2.5, so number parsing ignores the locale's
// separator; the whole table is then run again under that locale.
TEST(BrushFile, DecimalCommaLocaleReadsTheSame) {
  test::ScopedDecimalCommaLocale locale;
  ASSERT_TRUE(locale.ok());
  Brush brush;
  ASSERT_EQ(corvel::LoadBrushSettingFromText("radius_logarithmic 2.5\n", &brush), 0);
  EXPECT_EQ(brush.get_base_value(corvel::BRUSH_RADIUS_LOGARITHMIC), 2.5f);
  run_table();
}

// A path that cannot be opened gives -1.
TEST(BrushFile, MissingFileIsRefused) {
  Brush brush;
  EXPECT_EQ(corvel::LoadBrushSettingFromFile("/nonexistent/brush.bru", &brush), -1);
}

// Entry names match without regard to case, so "PLAIN.BRU" finds "Plain.bru", but "plain" without
// its extension does not. The encrypted entry loads once the password is set. A line over 1023
// characters or an entry longer than kMaxEntrySize gives -1, as does an unknown name.
TEST(BrushFile, PackageEntriesReadOnlyWhenWhole) {
  test::TempDir dir;
  const std::string path = dir / "fixture.dat";
  const std::string password = "Fixture-Pass-123";
  const std::string plain = "hardness 0.5\n";
  std::string big = "opaque 1\n";
  while (big.size() <= corvel::BrushPackage::kMaxEntrySize) big += "hardness 0.5\n";
  ASSERT_TRUE(brushtest::write_package(
      path,
      {{"Plain.bru", plain},
       {"secret.bru", "opaque 0.75\n", true},
       {"stored.bru", "radius_logarithmic 3.25\n", false, false},
       {"long.bru", "hardness 0.5\nopaque " + std::string(1020, '1') + "\n"},
       {"big.bru", big}},
      password));

  // One byte of the stored entry's text flipped: its CRC no longer matches.
  std::string bytes = brushtest::read_bytes(path);
  // The text "3.25" can be found in the raw archive bytes, so changing it damages that entry
  // alone; other entries of the damaged file still load.
  const std::size_t at = bytes.find("3.25");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = '4';
  const std::string damaged = dir / "damaged.dat";
  brushtest::write_bytes(damaged, bytes);

  auto package = corvel::BrushPackage::open(path.c_str());
  ASSERT_TRUE(package);
  package->set_password(password);
  Brush brush;
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*package, "PLAIN.BRU", &brush), 0);
  EXPECT_EQ(brush.get_base_value(corvel::BRUSH_HARDNESS), 0.5f);
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*package, "secret.bru", &brush), 0);
  EXPECT_EQ(brush.get_base_value(corvel::BRUSH_OPAQUE), 0.75f);
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*package, "stored.bru", &brush), 0);
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*package, "long.bru", &brush), -1);
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*package, "big.bru", &brush), -1);
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*package, "missing.bru", &brush), -1);
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*package, "plain", &brush), -1);

  auto broken = corvel::BrushPackage::open(damaged.c_str());
  ASSERT_TRUE(broken);
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*broken, "stored.bru", &brush), -1);
  EXPECT_EQ(corvel::LoadBrushSettingFromPackage(*broken, "plain.bru", &brush), 0);

  // open gives an empty result both for a missing file and for a file that is not a zip archive.
  EXPECT_FALSE(corvel::BrushPackage::open((dir / "none.dat").c_str()));
  brushtest::write_bytes(dir / "junk.dat", "not a zip archive");
  EXPECT_FALSE(corvel::BrushPackage::open((dir / "junk.dat").c_str()));
}
