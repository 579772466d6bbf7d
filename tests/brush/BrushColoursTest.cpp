/*
 * Checks that the pen brush paints the plug-in's colours without rounding, and that a second
 * stroke with base 29 set to 1 removes what the pen laid down. The first test runs the
 * command-line probe and compares its printed pixel; the second drives a Brush directly over a
 * tile store.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Brush.h"
#include "Probe.h"
#include "TileStore.h"
#include "TiledSurface.h"

namespace {

// The plug-in's pen: opaque 2, opaque_multiply 1, hardness 1, one dab per basic radius, e^1.5.
std::vector<std::string> pen_stroke(const std::string& colour) {
  // Strokes from 0,0 to 30,0 and prints the pixel at 15,0; the first point's 5.1 s starts the
  // stroke afresh.
  return {"stroke", "--set", "0=2", "--set", "1=1", "--set", "4=1", "--set", "5=1",
          "--set", "3=1.5", "--colour", colour, "--points", "0,0,5.1;30,0,0.02",
          "--pixel", "15,0"};
}

}  // namespace

TEST(BrushColours, PenPaintsThePluginColoursExactly) {
  // Each expected line lists the colour word's bytes from lowest to highest, then alpha: 0xB36333
  // prints 51 99 179 255.
  const std::pair<const char*, const char*> cases[] = {
      {"0xFFF6CC", "204 246 255 255\n"}, {"0x0000FF", "255 0 0 255\n"},
      {"0xFFCC99", "153 204 255 255\n"}, {"0xFFA066", "102 160 255 255\n"},
      {"0xB36333", "51 99 179 255\n"},   {"0x6F3500", "0 53 111 255\n"},
  };
  for (const auto& [colour, expected] : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(brushtest::run_probe(pen_stroke(colour), out, err), 0) << err.str();
    EXPECT_EQ(out.str(), expected) << colour;
  }
}

TEST(BrushColours, EraserOverThePenLeavesNothing) {
  brushtest::TileStore tiles;
  corvel::TiledSurface surface;
  surface.set_provider(&tiles);
  // The same stroke runs twice into one store: first as the pen, then with base 29 set to 1.
  for (float eraser : {0.0f, 1.0f}) {
    corvel::Brush brush;
    brush.set_base_value(0, 2);
    brush.set_base_value(1, 1);
    brush.set_base_value(4, 1);
    brush.set_base_value(5, 1);
    brush.set_base_value(3, 1.5f);
    brush.set_base_value(29, eraser);
    brush.set_color_word(0xB36333);
    surface.begin_atomic();
    brush.stroketo(&surface, 0, 0, 1, 5.1);
    brush.stroketo(&surface, 30, 0, 1, 0.02);
    surface.end_atomic();
    if (eraser == 0.0f) {
      // Only after the first pass is paint checked, with the word's bytes in the same order as the
      // probe prints.
      EXPECT_EQ(tiles.pixel(15, 0), (brushtest::Pixel{51, 99, 179, 255}));
    }
  }
  // Every tile must be back to zero once the second pass has run.
  EXPECT_TRUE(tiles.all_zero());
}
