// The mouse wheel over the layer list and the background grid: three points a notch, within the
// content; a list shorter than its view keeps its rows at the top whichever way the wheel turns.

#include <functional>
#include <ostream>
#include <string>

#include "ListPanels.h"
#include "ToolsFixture.h"

namespace {

struct WheelCase {
  const char* name;
  bool layers;  // the layer list, else the background grid
  int items;
  // Content offsets (y) with the first row at the top of the view, after one notch down from
  // there, and with the wheel turned down as far as it goes.
  float top, oneNotchDown, bottom;
};

void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

class PanelWheelTest : public tooltest::ToolsFixture<800, 600>,
                       public ::testing::WithParamInterface<WheelCase> {
 protected:
  // Builds the row's panel; its list and its wheel.
  void make() {
    const WheelCase& c = GetParam();
    if (c.layers) {
      view.layerCount = c.items;
      tools::LayerPanel* panel = tooltest::makeLayerPanel(root, &view, rows);
      panel->table()->reloadData();
      list = panel->table();
      wheel = [panel](float dy) { panel->scrollByWheel(0, dy); };
    } else {
      tools::BackgroundPanel* panel = tooltest::makeBackgroundPanel(root, resources, view, c.items, 240);
      list = panel->scrollView();
      wheel = [panel](float dy) { panel->scrollByWheel(0, dy); };
    }
  }
  float offset() const { return list->contentOffset().y; }

  tooltest::FakeDrawView view;
  tooltest::LayerRows rows{view};
  scene::ScrollView* list = nullptr;
  std::function<void(float)> wheel;
};

TEST_P(PanelWheelTest, WheelKeepsTheRowsWithinTheView) {
  const WheelCase& c = GetParam();
  make();
  ASSERT_NE(list, nullptr);
  wheel(1000);
  EXPECT_FLOAT_EQ(offset(), c.top) << "turned up";
  wheel(-1);
  EXPECT_FLOAT_EQ(offset(), c.oneNotchDown) << "one notch down";
  wheel(-1000);
  EXPECT_FLOAT_EQ(offset(), c.bottom) << "turned down";
  wheel(1000);
  EXPECT_FLOAT_EQ(offset(), c.top) << "turned up again";
}

// Layer rows are 50 points in a 200-point view; background rows 76 points with 16 at the top, in
// a 242-point view (300 less the title bar's 23 and the bottom bar's 35).
const WheelCase kCases[] = {
    {"ThreeLayers", true, 3, 50, 50, 50},              // 150 points of rows
    {"TenLayers", true, 10, -300, -297, 0},            // 500 points of rows
    {"ThreeBackgrounds", false, 3, 74, 74, 74},        // two rows: 168 points
    {"TenBackgrounds", false, 10, -154, -151, 0},      // five rows: 396 points
};

INSTANTIATE_TEST_SUITE_P(ShortAndLongLists, PanelWheelTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
