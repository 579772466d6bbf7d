/*
 * Exercises the C API from end to end: package init and replacement, key files, brushes from files
 * and packages, stroke colour and dirty-tile lists, colour conversion, ending strokes and
 * backgrounds. test_package writes a second package whose encrypted entry can be read only with
 * the key file beside it. PenOnTiles gives a canvas over its own tile store with a pen read from a
 * file, and silences what the canvas prints on creation and destruction.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Corvelapi.h"
#include "PackageFixture.h"
#include "TempDir.h"
#include "TileStore.h"

namespace {

// A package of its own, with its key file beside it unless told otherwise.
std::string test_package(const test::TempDir& dir, bool with_key) {
  const std::string path = dir / "other.dat";
  EXPECT_TRUE(brushtest::write_package(
      path, {{"only_here.bru", "hardness 0.25\n", true}, {"open.bru", "opaque 0.5\n"}},
      "Other-Package-01"));
  // The key is looked for in a file named after the package with a .key extension, as the
  // missing-key message shows.
  if (with_key) brushtest::write_bytes(dir / "other.key", "Other-Package-01\n");
  return path;
}

}  // namespace

// Init returns 0 for a null or missing path and 1 once a package opens. With no package, brushes
// cannot come from one. Entry names ignore case, destroying a null brush is accepted, and Uninit
// returns 0 even when repeated.
TEST(CrApi, InitOpensOnlyWhatExists) {
  EXPECT_EQ(CR_Init(nullptr), 0);
  EXPECT_EQ(CR_Init("/nonexistent/brush.dat"), 0);
  EXPECT_EQ(CR_CreateBrushFromPackage(nullptr, "pen_1.bru"), nullptr);
  EXPECT_EQ(CR_Uninit(), 0);

  EXPECT_EQ(CR_Init(brushtest::built_package_path().c_str()), 1);
  CR_HBRUSH pen = CR_CreateBrushFromPackage(nullptr, "PEN_1.BRU");
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(CR_GetBrushParam(nullptr, pen, 4), 1.0f);
  CR_DestroyBrush(nullptr, pen);
  CR_DestroyBrush(nullptr, nullptr);
  EXPECT_EQ(CR_Uninit(), 0);
  EXPECT_EQ(CR_Uninit(), 0);
}

// A second Init closes the first package, so its entries are gone; a failed Init also leaves none
// open.
TEST(CrApi, SecondInitReplacesThePackage) {
  test::TempDir dir;
  ASSERT_EQ(CR_Init(brushtest::built_package_path().c_str()), 1);
  ASSERT_EQ(CR_Init(test_package(dir, true).c_str()), 1);
  CR_HBRUSH here = CR_CreateBrushFromPackage(nullptr, "only_here.bru");
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(CR_GetBrushParam(nullptr, here, 4), 0.25f);
  CR_DestroyBrush(nullptr, here);
  EXPECT_EQ(CR_CreateBrushFromPackage(nullptr, "pen_1.bru"), nullptr);

  // A failed open leaves no package open.
  EXPECT_EQ(CR_Init((dir / "none.dat").c_str()), 0);
  EXPECT_EQ(CR_CreateBrushFromPackage(nullptr, "only_here.bru"), nullptr);
  EXPECT_EQ(CR_Uninit(), 0);
}

// Without a usable key, whether missing or too short, Init still opens the package and prints a
// message. Only the unencrypted entry then gives a brush.
TEST(CrApi, MissingKeyOpensThePackageWithoutItsSecrets) {
  test::TempDir dir;
  const std::string path = test_package(dir, false);
  testing::internal::CaptureStdout();
  ASSERT_EQ(CR_Init(path.c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Brush package key " + (dir / "other.key").string() + " is missing or malformed\n");
  EXPECT_EQ(CR_CreateBrushFromPackage(nullptr, "only_here.bru"), nullptr);
  CR_HBRUSH open = CR_CreateBrushFromPackage(nullptr, "open.bru");
  ASSERT_NE(open, nullptr);
  CR_DestroyBrush(nullptr, open);
  CR_Uninit();

  brushtest::write_bytes(dir / "other.key", "short\n");
  testing::internal::CaptureStdout();
  ASSERT_EQ(CR_Init(path.c_str()), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(CR_CreateBrushFromPackage(nullptr, "only_here.bru"), nullptr);
  CR_Uninit();
}

TEST(CrApi, RepeatedCyclesReleaseEverything) {
  testing::internal::CaptureStdout();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(CR_Init(brushtest::built_package_path().c_str()), 1);
    CR_HCANVAS canvas = CR_CreateCanvas();
    CR_HBRUSH brush = CR_CreateBrushFromPackage(canvas, "brush_1.bru");
    ASSERT_NE(brush, nullptr);
    CR_DestroyBrush(canvas, brush);
    CR_DestroyCanvas(canvas);
    ASSERT_EQ(CR_Uninit(), 0);
  }
  testing::internal::GetCapturedStdout();
}

// 0xFFFF0000 puts 0xFF in the third pixel channel, and its hue, setting 19, is 2/3, as RGB (0, 0,
// 1) gives in the conversion below; settings 20 and 21 read 1.
TEST(CrApi, StrokeColourAndDirtyMaps) {
  brushtest::TileStore tiles;
  testing::internal::CaptureStdout();
  CR_HCANVAS canvas = CR_CreateCanvas();
  testing::internal::GetCapturedStdout();
  CR_SetTileProvider(canvas, &tiles);
  test::TempDir dir;
  brushtest::write_bytes(dir / "pen.bru",
                         "opaque 1\nopaque_multiply 1\nhardness 1\nradius_logarithmic 1\n"
                         "dabs_per_second 200\n");
  CR_HBRUSH brush = CR_CreateBrush(nullptr, (dir / "pen.bru").c_str());
  ASSERT_NE(brush, nullptr);

  CR_StrokeTo(canvas, brush, 0xFFFF0000, 20, 20, 1.0f, 5.1f);
  EXPECT_NEAR(CR_GetBrushParam(nullptr, brush, 19), 0.6666667, 1e-7);
  EXPECT_EQ(CR_GetBrushParam(nullptr, brush, 20), 1.0f);
  EXPECT_EQ(CR_GetBrushParam(nullptr, brush, 21), 1.0f);

  // Points at (20, 20) and (21, 20) touch only tile (0, 0). ClearDirty empties the dirty list, but
  // the stroke's list keeps its tile until ResetStrokeDirty.
  CR_StrokeTo(canvas, brush, 0xFFFF0000, 21, 20, 1.0f, 0.1f);  // about 20 dabs on one tile
  EXPECT_EQ(CR_GetDirtyCount(canvas), 1);
  int tx = 9, ty = 9;
  ASSERT_NE(CR_GetDirtyInfo(canvas, 0, &tx, &ty), nullptr);
  EXPECT_EQ(tx, 0);
  EXPECT_EQ(ty, 0);
  EXPECT_EQ(tiles.pixel(21, 20), (brushtest::Pixel{0, 0, 255, 255}));
  CR_ClearDirty(canvas);
  EXPECT_EQ(CR_GetDirtyCount(canvas), 0);
  EXPECT_EQ(CR_GetDirtyInfo(canvas, 0, &tx, &ty), nullptr);
  EXPECT_EQ(CR_GetStrokeDirtyCount(canvas), 1);
  EXPECT_NE(CR_GetStrokeDirtyInfo(canvas, 0, &tx, &ty), nullptr);
  CR_ResetStrokeDirty(canvas);
  EXPECT_EQ(CR_GetStrokeDirtyCount(canvas), 0);

  const int events = CR_GetEventCount(canvas);
  // A brush file that cannot be read gives no brush and adds no history line, even with a canvas
  // given.
  EXPECT_EQ(CR_CreateBrush(canvas, (dir / "missing.bru").c_str()), nullptr);
  EXPECT_EQ(CR_GetEventCount(canvas), events);

  // The conversion works in place: hue goes in the first value, and converting back gives blue
  // again.
  float r = 0, g = 0, b = 1;
  CR_RGBToHSV(&r, &g, &b);
  EXPECT_NEAR(r, 2.0 / 3.0, 1e-6);
  CR_HSVToRGB(&r, &g, &b);
  EXPECT_NEAR(b, 1.0, 1e-6);
  EXPECT_NEAR(r, 0.0, 1e-6);

  CR_DestroyBrush(nullptr, brush);
  testing::internal::CaptureStdout();
  CR_DestroyCanvas(canvas);
  testing::internal::GetCapturedStdout();
}

namespace {

// A canvas over its own tiles and a round pen that draws wherever it moves.
struct PenOnTiles {
  PenOnTiles() {
    testing::internal::CaptureStdout();
    canvas = CR_CreateCanvas();
    testing::internal::GetCapturedStdout();
    CR_SetTileProvider(canvas, &tiles);
    brushtest::write_bytes(dir / "pen.bru",
                           "opaque 1\nopaque_multiply 1\nhardness 1\nradius_logarithmic 1.5\n"
                           "dabs_per_actual_radius 2\n");
    brush = CR_CreateBrush(nullptr, (dir / "pen.bru").c_str());
  }
  ~PenOnTiles() {
    CR_DestroyBrush(nullptr, brush);
    testing::internal::CaptureStdout();
    CR_DestroyCanvas(canvas);
    testing::internal::GetCapturedStdout();
  }
  test::TempDir dir;
  brushtest::TileStore tiles;
  CR_HCANVAS canvas = nullptr;
  CR_HBRUSH brush = nullptr;
};

}  // namespace

// Ending a stroke on a brush with no points draws nothing and asks for no tile. It still logs the
// point and takes the colour, so hue changes. Once given a starting point, the same pen draws when
// the stroke ends.
TEST(CrApi, EndingAStrokeOnAFreshBrushDrawsNothing) {
  PenOnTiles pen;
  ASSERT_NE(pen.brush, nullptr);
  const float hue = CR_GetBrushParam(nullptr, pen.brush, 19);
  CR_StrokeTo(pen.canvas, pen.brush, 0x00FF00, 30, 30, 1.0f, -1.0f);
  EXPECT_EQ(CR_GetDirtyCount(pen.canvas), 0);
  EXPECT_EQ(CR_GetStrokeDirtyCount(pen.canvas), 0);
  EXPECT_TRUE(pen.tiles.requests().empty());
  EXPECT_EQ(CR_GetEventCount(pen.canvas), 2);  // its creation and this point
  EXPECT_NE(CR_GetBrushParam(nullptr, pen.brush, 19), hue);  // the colour is still taken

  // The same pen given a point first draws it at the end.
  CR_StrokeTo(pen.canvas, pen.brush, 0x00FF00, 30, 30, 1.0f, 5.1f);
  CR_StrokeTo(pen.canvas, pen.brush, 0x00FF00, 40, 30, 1.0f, 0.02f);
  CR_StrokeTo(pen.canvas, pen.brush, 0x00FF00, 40, 30, 1.0f, -1.0f);
  EXPECT_FALSE(pen.tiles.all_zero());
}

// Setting a background prints the same line it logs, and adds only that line. Dirty lists, tile
// requests, tile contents and all 38 brush settings stay unchanged.
TEST(CrApi, SetBackGroundChangesOnlyTheHistory) {
  PenOnTiles pen;
  CR_StrokeTo(pen.canvas, pen.brush, 0x0000FF, 20, 20, 1.0f, 5.1f);
  CR_StrokeTo(pen.canvas, pen.brush, 0x0000FF, 70, 20, 1.0f, 0.05f);
  ASSERT_GT(CR_GetDirtyCount(pen.canvas), 1);
  const int dirty = CR_GetDirtyCount(pen.canvas), strokeDirty = CR_GetStrokeDirtyCount(pen.canvas);
  const std::vector<brushtest::TileRequest> requests = pen.tiles.requests();
  std::vector<brushtest::Tile> before;
  for (const auto& [where, tile] : pen.tiles.tiles()) before.push_back(*tile);
  std::vector<float> settings;
  for (int i = 0; i < 38; ++i) settings.push_back(CR_GetBrushParam(nullptr, pen.brush, i));
  const int events = CR_GetEventCount(pen.canvas);

  testing::internal::CaptureStdout();
  CR_SetBackGround(pen.canvas, "/paper/grain.png");
  const std::string echoed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(CR_GetEventCount(pen.canvas), events + 1);
  char line[300];
  ASSERT_EQ(CR_GetEvent(pen.canvas, events, line), 0);
  EXPECT_EQ(echoed, line);
  EXPECT_EQ(CR_GetDirtyCount(pen.canvas), dirty);
  EXPECT_EQ(CR_GetStrokeDirtyCount(pen.canvas), strokeDirty);
  EXPECT_EQ(pen.tiles.requests(), requests);
  std::vector<brushtest::Tile> after;
  for (const auto& [where, tile] : pen.tiles.tiles()) after.push_back(*tile);
  EXPECT_EQ(after, before);
  for (int i = 0; i < 38; ++i) EXPECT_EQ(CR_GetBrushParam(nullptr, pen.brush, i), settings[std::size_t(i)]) << i;
}
