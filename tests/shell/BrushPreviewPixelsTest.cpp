// The selector's preview strip on the real document library in an EGL window: the stroke lands in
// the strip's window rectangle wherever the panel stands.

#include <cstdlib>

#include "AddBrushPanel.h"
#include "EglWindow.h"
#include "ShowBrushView.h"
#include "TempDir.h"
#include "ToolShellFixture.h"

namespace {

using BrushPreviewPixels = tooltest::ToolShellTest;

bool differs(const std::uint8_t* a, const std::uint8_t* b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(a[c]) - int(b[c])) > 40) return true;
  return false;
}

TEST_F(BrushPreviewPixels, StrokeLandsInsideTheStripUnderTheMovedPanel) {
  test::TempDir temporary;
  host.temporaryDirectory = temporary.path().string();
  tools::AddBrushPanel* panel = tools::AddBrushPanel::create();
  panel->setTag(102);
  panel->setContentSize({300, 480});
  panel->setParentNode(tool.root());
  panel->setPosition(scene::Point{400, 300});
  tools::ShowBrushView* preview = panel->preview();
  ASSERT_NE(preview->document(), nullptr);
  EXPECT_EQ(std::filesystem::path(preview->documentPath()).parent_path(), temporary.path());
  tool.step();
  test::EglWindow& window = *tool.eglWindow();
  const std::vector<std::uint8_t> before = window.pixels();

  preview->showBrush("brush_1");
  ASSERT_NE(preview->brush(), nullptr);
  // 0.05 s frames: the timer fires at most once a frame.
  for (int tick = 0; tick < 33; ++tick) tool.step(0.05);
  EXPECT_FALSE(preview->isStroking());
  const std::vector<std::uint8_t> after = window.pixels();

  // The strip's window rectangle: the panel's origin plus the preview's place in it.
  const int left = 400 + int(preview->position().x), bottom = 300 + int(preview->position().y);
  const int right = left + 300, top = bottom + 120;
  int inside = 0, outside = 0;
  for (int y = 0; y < window.heightPx(); ++y) {
    for (int x = 0; x < window.widthPx(); ++x) {
      const std::size_t i = (std::size_t(y) * std::size_t(window.widthPx()) + std::size_t(x)) * 4;
      if (!differs(&before[i], &after[i])) continue;
      (x >= left && x < right && y >= bottom && y < top ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 200) << "the stroke shows in the strip";
  EXPECT_EQ(outside, 0) << "and nowhere else";
  panel->removeFromParent(true);
}

}  // namespace
