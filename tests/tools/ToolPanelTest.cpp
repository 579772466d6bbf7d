// The tool panel: what each press posts, the highlight that marks the tool, and the column.

#include "BusRecorder.h"
#include "ToolPanel.h"
#include "ToolsFixture.h"

namespace {

using tools::ToolPanel;
using tooltest::BusRecorder;

// Every notification name the recorders in this file are built over; expected post lists are
// written only in these names.
const std::initializer_list<std::string> kNames = {
    "notificationStateSelection",      "notificationStateLayerPos",      "notificationStateTransformLayer",
    "notificationStateDraw",           "notificationStateEraser",        "notificationStatePickColor",
    "notificationStateText",           "notificationStateImage",         "notificationStateCanvasZoom",
    "notificationStateLayerZoom",      "notificationBarLayerPosAppear",  "notificationBarTransformAppear",
    "notificationBarBrushAppear",      "notificationBarEraserAppear",    "notificationBarTextAppear",
    "notificationBarImageAppear",      "notificationBarZoomAppear",      "notificationBarPlayAppear",
    "notificationPlay"};

class ToolPanelTest : public tooltest::ToolsFixture<800, 600> {
 protected:
  void SetUp() override {
    panel = ToolPanel::create();
    panel->setTag(103);
    // The column test expects Selection at 503, which is 50 below this height.
    panel->setContentSize({60, 553});
    panel->setPosition(scene::Point{20, 20});
    // Attaching to the scene root lets real taps from the touch driver reach the panel's buttons.
    panel->setParentNode(root);
    // One scene step runs before any test inspects or presses the panel.
    tool.step();
  }
  // Fires the button's touch-up-inside directly, skipping hit testing; the real-tap test goes
  // through the touch driver instead.
  void press(ToolPanel::Button b) {
    panel->button(b)->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  }
  // Returns, in button order, every button that reports itself highlighted; the tests expect
  // exactly one.
  std::vector<ToolPanel::Button> highlighted() const {
    std::vector<ToolPanel::Button> out;
    for (int i = 0; i < ToolPanel::kButtonCount; ++i)
      if (panel->button(ToolPanel::Button(i))->isHighlighted()) out.push_back(ToolPanel::Button(i));
    return out;
  }
  ToolPanel* panel = nullptr;
};

struct PressCase {
  ToolPanel::Button button;
  std::vector<std::string> posts;
};

TEST_F(ToolPanelTest, EachPressPostsItsNamesInOrderAndMarksItsTool) {
  // Selection and PickColor post only their state; the other tools post their bar first, and
  // Effect posts its bar both before and after its state.
  const PressCase cases[] = {
      {ToolPanel::kSelection, {"notificationStateSelection"}},
      {ToolPanel::kMoveLayer, {"notificationBarLayerPosAppear", "notificationStateLayerPos"}},
      {ToolPanel::kTransformLayer, {"notificationBarTransformAppear", "notificationStateTransformLayer"}},
      {ToolPanel::kBrushPainting, {"notificationBarBrushAppear", "notificationStateDraw"}},
      {ToolPanel::kEraser, {"notificationBarEraserAppear", "notificationStateEraser"}},
      {ToolPanel::kPickColor, {"notificationStatePickColor"}},
      {ToolPanel::kText, {"notificationBarTextAppear", "notificationStateText"}},
      {ToolPanel::kEffect, {"notificationBarImageAppear", "notificationStateImage", "notificationBarImageAppear"}},
      {ToolPanel::kZoomPan, {"notificationBarZoomAppear", "notificationStateCanvasZoom"}},
  };
  for (const PressCase& c : cases) {
    // A fresh recorder and a cleared host log per case, so each case sees only the posts and calls
    // of its own press.
    BusRecorder bus(kNames);
    host.lines.clear();
    press(c.button);
    EXPECT_EQ(bus.lines(), c.posts) << c.button;
    EXPECT_EQ(highlighted(), std::vector<ToolPanel::Button>{c.button});
    // No tool button calls the host's state setter; only Playback does.
    EXPECT_TRUE(host.linesStartingWith("postSetSketoraState").empty());
  }

  // Brush is selected first so the end of the test can show Playback leaves that highlight alone.
  press(ToolPanel::kBrushPainting);
  BusRecorder bus(kNames);
  host.lines.clear();
  press(ToolPanel::kPlayback);
  // Playback posts play before its bar, the reverse of the tools' bar-then-state order.
  EXPECT_EQ(bus.lines(), (std::vector<std::string>{"notificationPlay", "notificationBarPlayAppear"}));
  EXPECT_EQ(host.linesStartingWith("postSetSketoraState"),
            std::vector<std::string>{"postSetSketoraState kSketoraStatePlay"});
  EXPECT_EQ(highlighted(), std::vector<ToolPanel::Button>{ToolPanel::kBrushPainting});
}

TEST_F(ToolPanelTest, BrushIsMarkedAtFirstAndARealTapMarksTheTappedTool) {
  // Brush is highlighted straight after set-up, before any press.
  EXPECT_EQ(highlighted(), std::vector<ToolPanel::Button>{ToolPanel::kBrushPainting});
  scene::ControlButton* eraser = panel->button(ToolPanel::kEraser);
  // The eraser's centre in world coordinates, so the tap is hit-tested like a user's touch.
  const scene::Point at = eraser->convertToWorldSpace({eraser->contentSize().width / 2, eraser->contentSize().height / 2});
  BusRecorder bus(kNames);
  touches.tap(at.x, at.y);
  EXPECT_EQ(bus.lines(), (std::vector<std::string>{"notificationBarEraserAppear", "notificationStateEraser"}));
  EXPECT_EQ(highlighted(), std::vector<ToolPanel::Button>{ToolPanel::kEraser});
  touches.tap(at.x, at.y);
  // Two posts per tap: pressing the already highlighted eraser still posts both names again.
  EXPECT_EQ(bus.lines().size(), 4u) << "a highlighted button pressed again posts again";
  EXPECT_EQ(highlighted(), std::vector<ToolPanel::Button>{ToolPanel::kEraser});
}

TEST_F(ToolPanelTest, LayerZoomPostsItsStateOnly) {
  press(ToolPanel::kText);
  BusRecorder bus(kNames);
  // Layer zoom posts only its state, no bar, and moves no highlight: Text stays marked.
  panel->selectLayerZoomTool();
  EXPECT_EQ(bus.lines(), std::vector<std::string>{"notificationStateLayerZoom"});
  EXPECT_EQ(highlighted(), std::vector<ToolPanel::Button>{ToolPanel::kText});
  panel->selectEraserTool();
  EXPECT_EQ(highlighted(), std::vector<ToolPanel::Button>{ToolPanel::kEraser});
}

TEST_F(ToolPanelTest, ColumnPlacesTenButtonsAndTwoSeparators) {
  ASSERT_EQ(panel->getBarHeight(), 23);
  // Listed bottom to top: buttons stand 52 apart and each separator sits 28 from its neighbours,
  // as 27, 55, 83 shows.
  const std::pair<scene::Node*, float> places[] = {
      {panel->button(ToolPanel::kPlayback), 27},       {panel->lowerSeparator(), 55},
      {panel->button(ToolPanel::kZoomPan), 83},        {panel->button(ToolPanel::kEffect), 135},
      {panel->button(ToolPanel::kText), 187},          {panel->upperSeparator(), 215},
      {panel->button(ToolPanel::kPickColor), 243},     {panel->button(ToolPanel::kEraser), 295},
      {panel->button(ToolPanel::kBrushPainting), 347}, {panel->button(ToolPanel::kTransformLayer), 399},
      {panel->button(ToolPanel::kMoveLayer), 451},     {panel->button(ToolPanel::kSelection), 503},
  };
  for (const auto& [node, y] : places) {
    // 30 is half the panel's 60 width.
    EXPECT_FLOAT_EQ(node->position().x, 30);
    EXPECT_FLOAT_EQ(node->position().y, y);
  }
  // 50-high buttons on a 52 step leave 2 between neighbours.
  EXPECT_EQ(panel->button(ToolPanel::kEraser)->contentSize(), (scene::Size{50, 50}));

  scene::ControlButton* first = panel->button(ToolPanel::kSelection);
  // A shorter panel must lay out again with the same button objects, moving them lower.
  panel->setContentSize({60, 400});
  EXPECT_EQ(panel->button(ToolPanel::kSelection), first) << "made once";
  EXPECT_LT(panel->button(ToolPanel::kSelection)->position().y, 503);
}

}  // namespace
