// The view rectangle after a new layout of the window (full screen and back): the canvas point
// under the scribble view's centre stays there, to the nearest canvas unit, both ways.
#include <gtest/gtest.h>

#include <ostream>

#include "ViewGeometry.h"

namespace {

struct Layout {
  double contentWidth, contentHeight;
  FocusRect frame;
};

struct Relaid {
  const char* name;
  Layout before, after;
  ViewRect view;      // before the new layout, at scale 1.5
  ViewRect expected;  // after it
};

void PrintTo(const Relaid& row, std::ostream* out) { *out << row.name; }

ViewGeometry geometryOf(const Layout& layout, const ViewRect& view) {
  ViewGeometry g;
  g.viewX = view.x, g.viewY = view.y, g.viewWidth = view.width, g.viewHeight = view.height;
  g.canvasWidth = g.canvasHeight = 2048;
  g.contentWidth = layout.contentWidth, g.contentHeight = layout.contentHeight;
  g.viewFrame = layout.frame;
  g.scale = 1.5;
  return g;
}

// The pane's centre lies 246 points left of the content's centre and 50 above it in the small
// layout, 346 left and 75 above in the large one (window points, y up).
constexpr Layout kSmall{1200, 800, {72, 100, 564, 700}};
constexpr Layout kLarge{1600, 1000, {72, 150, 764, 850}};
// A pane centred in its content, in two sizes of window.
constexpr Layout kCentredSmall{1000, 800, {100, 100, 800, 600}};
constexpr Layout kCentredLarge{1200, 1000, {200, 200, 800, 600}};

class RelaidViewRect : public testing::TestWithParam<Relaid> {};

TEST_P(RelaidViewRect, KeepsTheCanvasPointUnderThePanesCentre) {
  const Relaid& row = GetParam();
  const ViewRect view = relaidViewRect(geometryOf(row.before, row.view), geometryOf(row.after, row.view));
  EXPECT_EQ(view.x, row.expected.x);
  EXPECT_EQ(view.y, row.expected.y);
  EXPECT_EQ(view.width, row.view.width);
  EXPECT_EQ(view.height, row.view.height);
}

// 100 points left and 25 up are 66.7 and 16.7 canvas units: the canvas follows the pane left,
// and up on the screen, which is down in canvas units. Back again takes exactly that away.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RelaidViewRect,
    testing::Values(Relaid{"PaneMovesLeftAndUp", kSmall, kLarge, {-300, -200, 1365, 1365}, {-233, -183}},
                    Relaid{"AndBackAgain", kLarge, kSmall, {-233, -183, 1365, 1365}, {-300, -200}},
                    Relaid{"CentredPaneInALargerWindow", kCentredSmall, kCentredLarge, {-300, -200, 1365, 1365},
                           {-300, -200}}),
    [](const testing::TestParamInfo<Relaid>& info) { return std::string(info.param.name); });

}  // namespace
