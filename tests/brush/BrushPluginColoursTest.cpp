/*
 * Paints with the built package's pen and eraser through the C API and checks exact pixels. SetUp
 * opens the package and hides what the canvas prints on creation, TearDown likewise on
 * destruction. plugin_brush sets four parameters by setting id on a brush from the package, and
 * line strokes from (0, 0) to (30, 0) and ends the stroke with a negative interval.
 */
#include <gtest/gtest.h>

#include "Corvelapi.h"
#include "PackageFixture.h"
#include "TileStore.h"

namespace {

// The plug-in's pen over the built package, at pressure 1.
class BrushPluginColours : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CR_Init(brushtest::built_package_path().c_str()), 1);
    testing::internal::CaptureStdout();
    canvas = CR_CreateCanvas();
    testing::internal::GetCapturedStdout();
    CR_SetTileProvider(canvas, &tiles);
  }
  void TearDown() override {
    testing::internal::CaptureStdout();
    CR_DestroyCanvas(canvas);
    testing::internal::GetCapturedStdout();
    CR_Uninit();
  }
  CR_HBRUSH plugin_brush(const char* entry) {
    CR_HBRUSH brush = CR_CreateBrushFromPackage(nullptr, entry);
    EXPECT_NE(brush, nullptr);
    // Ids 4, 0 and 3 are hardness, opaque and radius_logarithmic, the same numbering as the file
    // tests.
    CR_SetBrushParam(nullptr, brush, 4, 1);
    CR_SetBrushParam(nullptr, brush, 0, 2);
    CR_SetBrushParam(nullptr, brush, 5, 1);
    CR_SetBrushParam(nullptr, brush, 3, 1.5f);
    return brush;
  }
  void line(CR_HBRUSH brush, unsigned colour) {
    CR_StrokeTo(canvas, brush, colour, 0, 0, 1.0f, 5.1f);
    CR_StrokeTo(canvas, brush, colour, 30, 0, 1.0f, 0.02f);
    CR_StrokeTo(canvas, brush, colour, 30, 0, 1.0f, -1.0f);
  }

  brushtest::TileStore tiles;
  CR_HCANVAS canvas = nullptr;
};

}  // namespace

// The pixel's first three channels are the colour's bytes from lowest to highest, with alpha 255:
// 0xFFF6CC gives 204, 246, 255. After each pen line the eraser, over the same path, must return
// every tile to all zero.
TEST_F(BrushPluginColours, PenPaintsEachColourExactly) {
  const std::pair<unsigned, brushtest::Pixel> cases[] = {
      {0x0000FF, {255, 0, 0, 255}},     {0xFFF6CC, {204, 246, 255, 255}},
      {0xFFCC99, {153, 204, 255, 255}}, {0xFFA066, {102, 160, 255, 255}},
      {0xB36333, {51, 99, 179, 255}},   {0x6F3500, {0, 53, 111, 255}},
  };
  CR_HBRUSH pen = plugin_brush("pen_1.bru");
  CR_HBRUSH eraser = plugin_brush("eraser_1.bru");
  for (const auto& [colour, pixel] : cases) {
    line(pen, colour);
    EXPECT_EQ(tiles.pixel(15, 0), pixel) << std::hex << colour;
    line(eraser, colour);
    EXPECT_TRUE(tiles.all_zero()) << std::hex << colour;
  }
  CR_DestroyBrush(nullptr, pen);
  CR_DestroyBrush(nullptr, eraser);
}

// The points at 4 and 8 are drawn, but the point at 40 is held. The ending call draws it in the
// colour that call passes, not the stroke's, and adds exactly one history line.
TEST_F(BrushPluginColours, EndingCallDrawsTheHeldPointInItsColour) {
  CR_HBRUSH pen = plugin_brush("pen_1.bru");
  CR_StrokeTo(canvas, pen, 0x0000FF, 0, 0, 1.0f, 5.1f);
  CR_StrokeTo(canvas, pen, 0x0000FF, 4, 0, 1.0f, 0.01f);
  CR_StrokeTo(canvas, pen, 0x0000FF, 8, 0, 1.0f, 0.01f);
  CR_StrokeTo(canvas, pen, 0x0000FF, 40, 0, 1.0f, 0.01f);
  EXPECT_EQ(tiles.pixel(38, 0), (brushtest::Pixel{0, 0, 0, 0}));
  EXPECT_EQ(tiles.pixel(6, 0), (brushtest::Pixel{255, 0, 0, 255}));
  const int events = CR_GetEventCount(canvas);
  CR_StrokeTo(canvas, pen, 0xB36333, 40, 0, 1.0f, -1.0f);
  EXPECT_EQ(tiles.pixel(38, 0), (brushtest::Pixel{51, 99, 179, 255}));
  EXPECT_EQ(CR_GetEventCount(canvas), events + 1);
  CR_DestroyBrush(nullptr, pen);
}
