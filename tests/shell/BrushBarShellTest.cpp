// The brush and eraser bars on the real document view with the build's bundle: the lists'
// brushes load from the package and the sliders take the brushes' own values.

#include <fstream>

#include "BrushValueList.h"
#include "BrushesBar.h"
#include "EraserBar.h"
#include "Resources.h"
#include "TempDir.h"
#include "Texture2D.h"
#include "ToolShellFixture.h"

namespace {

using BrushBarShell = tooltest::ToolShellTest;

TEST_F(BrushBarShell, BundleBrushAndEraserLoadThroughTheirLists) {
  tools::BrushValueList& list = tools::getBrushValueList();
  // The list is shared; it is cleared here and at the end so entries from other tests neither
  // affect nor outlive this one.
  list.clear();
  test::TempDir home;
  host.favouritePath = (home / "favouritebrushconfig.txt").string();
  // The favourites file gets the bundle's brush.txt, or nothing if that can't be read; the bar's
  // favourites are then expected to be brush_1 alone.
  std::ofstream(host.favouritePath) << scene::Resources::readText("brush.txt").value_or("");

  tools::BrushesBar* brushes = tools::BrushesBar::create();
  brushes->setBrushDelegate(view);
  brushes->setContentSize({1200, 50});
  tool.root()->addChild(brushes, 1);
  ASSERT_EQ(brushes->favourites(), std::vector<std::string>{"brush_1"});
  EXPECT_GT(brushes->previews()[0]->backgroundSprite()->texture()->pixelsWide(), 1) << "the drawn preview";
  brushes->applySelectedBrush();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "brush_1");
  const CR_HBRUSH brush = view->brush();
  // Sliders 3 and 4 show parameters 3 and 4 of the brush just applied to the view.
  EXPECT_FLOAT_EQ(brushes->sliders().slider(3)->value(), Doc_Brush_GetParam(view->canvas(), brush, 3));
  EXPECT_FLOAT_EQ(brushes->sliders().slider(4)->value(), Doc_Brush_GetParam(view->canvas(), brush, 4));

  tools::EraserBar* eraser = tools::EraserBar::create();
  eraser->setBrushDelegate(view);
  eraser->setContentSize({1200, 50});
  ASSERT_EQ(eraser->presets(), std::vector<std::string>{"eraser_1"});
  eraser->applySelectedEraser();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, "eraser_1");
  // Applying the eraser appends a second entry and gives the view a different brush.
  EXPECT_NE(view->brush(), brush);
  EXPECT_FLOAT_EQ(eraser->sliders().slider(3)->value(), Doc_Brush_GetParam(view->canvas(), view->brush(), 3));
  list.clear();
}

}  // namespace
