// The text edge-and-line panel and the text-on-path panel over the stand-in document view, in a
// 1200 × 800 window: mode switching, pushes that write nothing, one field per change, the path
// presets and the slider conversions.

#include <string>
#include <vector>

#include "Bool.h"
#include "ControlSlider.h"
#include "ControlSwitch.h"
#include "Dictionary.h"
#include "FakeDrawView.h"
#include "Float.h"
#include "Integer.h"
#include "Label.h"
#include "PointBezierPathPanel.h"
#include "TextAdvancedFeaturesPanel.h"
#include "ToolsFixture.h"

namespace {

using Calls = std::vector<std::string>;

class TextPanels : public tooltest::ToolsFixture<1200, 800> {
 protected:
  // Builds a panel against the fake view, sized and placed at (100, 100), attaches it through
  // setParentNode rather than addChild, and steps once before returning.
  template <class Panel>
  Panel* open(scene::Size size) {
    Panel* panel = Panel::create();
    panel->setTag(Panel::kPanelTag);
    panel->setDrawView(&view);
    panel->setContentSize(size);
    panel->setPosition(scene::Point{100, 100});
    panel->setParentNode(root);
    tool.step();
    return panel;
  }
  void tap(scene::Node* panel, int tag) {
    const scene::Node* child = panel->childByTag(tag);
    // A child's position is in the panel's space, so it is converted to window coordinates before
    // the tap.
    const scene::Point p = panel->convertToWorldSpace(child->position());
    touches.tap(p.x, p.y);
  }
  static scene::ControlSlider* slider(scene::Node* panel, int tag) {
    return dynamic_cast<scene::ControlSlider*>(panel->childByTag(tag));
  }
  static std::string label(scene::Node* panel, int tag) {
    return dynamic_cast<scene::Label*>(panel->childByTag(tag))->string();
  }
  // Visibility of each tagged child, in the order the tags are given.
  static std::vector<bool> shown(scene::Node* panel, std::initializer_list<int> tags) {
    std::vector<bool> v;
    for (int t : tags) v.push_back(panel->childByTag(t)->isVisible());
    return v;
  }

  tooltest::FakeDrawView view;
};

// The eight line-mode controls and the four wrap-mode controls; kAll, kNone, kAll4 and kNone4
// match these lengths.
constexpr std::initializer_list<int> kLineControls = {204, 208, 203, 207, 201, 202, 215, 216};
constexpr std::initializer_list<int> kWrapControls = {212, 210, 211, 209};
const std::vector<bool> kAll(8, true), kNone(8, false), kAll4(4, true), kNone4(4, false);

// ---- edge and line ----------------------------------------------------------------------------

TEST_F(TextPanels, ModeButtonsSwapTheControlsAndWriteTheMode) {
  auto* panel = open<TextAdvancedFeaturesPanel>({240, 200});
  // A new panel opens in line mode.
  EXPECT_EQ(shown(panel, kLineControls), kAll);
  EXPECT_EQ(shown(panel, kWrapControls), kNone4);
  tap(panel, TextAdvancedFeaturesPanel::kTagWrapButton);
  EXPECT_EQ(shown(panel, kLineControls), kNone);
  EXPECT_EQ(shown(panel, kWrapControls), kAll4);
  // The wrap button writes mode 1 and the line button writes mode 0, one write each.
  EXPECT_EQ(view.format.TxtMode, 1);
  EXPECT_TRUE(panel->isWrapMode());
  tap(panel, TextAdvancedFeaturesPanel::kTagLineButton);
  EXPECT_EQ(shown(panel, kLineControls), kAll);
  EXPECT_EQ(shown(panel, kWrapControls), kNone4);
  EXPECT_EQ(view.format.TxtMode, 0);
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 1", "setTextDrawingFormat 1"}));
}

TEST_F(TextPanels, PushedModeSelectsWrapForTheBlockModeOnly) {
  auto* panel = open<TextAdvancedFeaturesPanel>({240, 200});
  const struct {
    int mode;
    bool wrap;
  } cases[] = {{1, true}, {0, false}, {1, true}, {5, false}};
  // Only textMode 1 selects wrap; 0 and the unknown 5 both leave line mode, and 1 after 0 selects
  // wrap again.
  for (const auto& c : cases) {
    scene::Dictionary* d = scene::Dictionary::create();
    d->set("textMode", scene::Integer::create(c.mode));
    d->set("edgeEnabled", scene::Bool::create(true));
    d->set("lineWidth", scene::Integer::create(300));
    panel->setAdvanceDrawingFormat(d);
    EXPECT_EQ(panel->isWrapMode(), c.wrap) << "textMode " << c.mode;
    // Slider 209 belongs to the wrap controls, so its visibility follows the mode.
    EXPECT_EQ(panel->childByTag(209)->isVisible(), c.wrap) << "textMode " << c.mode;
  }
  EXPECT_TRUE(dynamic_cast<scene::ControlSwitch*>(panel->childByTag(215))->isOn());
  EXPECT_EQ(label(panel, 211), "LIWidth: 300");
  // The four pushes write nothing at all.
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(TextPanels, SlidersLabelAndWriteTheirField) {
  auto* panel = open<TextAdvancedFeaturesPanel>({240, 200});
  // The opening label texts differ in form from those written once a slider reports, as the later
  // checks show.
  EXPECT_EQ(label(panel, 211), "lIWidth: 80");
  EXPECT_FLOAT_EQ(slider(panel, 209)->value(), 400);
  EXPECT_EQ(label(panel, 203), "Edge Scale: 1.0");
  // setValue alone writes with 0, and the touch-up that follows writes with 1; the width is
  // truncated, so 123.7 shows and stores as 123.
  slider(panel, 209)->setValue(123.7f);
  slider(panel, 209)->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_EQ(label(panel, 211), "LIWidth: 123");
  EXPECT_EQ(view.format.LineW, 123);
  // The label keeps two decimals, and LineS keeps the float.
  slider(panel, 210)->setValue(1.25f);
  EXPECT_EQ(label(panel, 212), "LISpacing: 1.25");
  EXPECT_FLOAT_EQ(view.format.LineS, 1.25f);
  slider(panel, 207)->setValue(2.5f);
  EXPECT_EQ(label(panel, 203), "EdgeScale: 2.50");
  slider(panel, 208)->setValue(0.75f);
  // A touch-up outside commits just as one inside does, carrying scale 2.5 and width 0.75 in the
  // same format.
  slider(panel, 208)->sendActionsForControlEvents(scene::Control::kEventTouchUpOutside);
  EXPECT_EQ(label(panel, 204), "EdgeWidth: 0.75");
  EXPECT_FLOAT_EQ(view.format.EScale, 2.5f);
  EXPECT_FLOAT_EQ(view.format.EWidth, 0.75f);
  // Six writes: one 0 for each setValue and one 1 for each touch-up.
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 0", "setTextDrawingFormat 1", "setTextDrawingFormat 0",
                               "setTextDrawingFormat 0", "setTextDrawingFormat 0", "setTextDrawingFormat 1"}));
}

TEST_F(TextPanels, EdgeSwitchWritesOnlyWhenTheUserTurnsIt) {
  auto* panel = open<TextAdvancedFeaturesPanel>({240, 200});
  // Each switch tap writes its own field, first bEdge and then bEFilled.
  tap(panel, TextAdvancedFeaturesPanel::kTagEdgeSwitch);
  EXPECT_EQ(view.format.bEdge, 1);
  tap(panel, TextAdvancedFeaturesPanel::kTagFilledSwitch);
  EXPECT_EQ(view.format.bEFilled, 1);
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 1", "setTextDrawingFormat 1"}));
  view.calls.clear();
  scene::Dictionary* d = scene::Dictionary::create();
  d->set("edgeEnabled", scene::Bool::create(false));
  // The push turns the edge switch off and, lacking a key for the filled switch, turns that off
  // too.
  panel->setAdvanceDrawingFormat(d);
  EXPECT_FALSE(dynamic_cast<scene::ControlSwitch*>(panel->childByTag(215))->isOn());
  EXPECT_FALSE(dynamic_cast<scene::ControlSwitch*>(panel->childByTag(216))->isOn()) << "missing key: off";
  // Inside the window this tap turns the switch on without writing.
  tap(panel, TextAdvancedFeaturesPanel::kTagEdgeSwitch);
  EXPECT_TRUE(view.calls.empty()) << "within 0.5 s of the push";
  tool.run(0.6);
  // After 0.6 s the next tap turns the switch back off and writes bEdge 0, though bEdge was still
  // 1 from before the push.
  tap(panel, TextAdvancedFeaturesPanel::kTagEdgeSwitch);
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 1"}));
  EXPECT_EQ(view.format.bEdge, 0);
}

// ---- text on a path ---------------------------------------------------------------------------

// A 4096-pixel view: one window point is two canvas pixels. The view's centre is canvas
// (500, 50), shown at the window's centre (600, 400).
class TextPanelsPath : public TextPanels {
 protected:
  void SetUp() override {
    // Window x = 600 + (canvas x − 500) / 2 and window y = 400 − (canvas y − 50) / 2 under this
    // rectangle.
    view.viewRect = {500 - 2048, 50 - 2048, 4096, 4096};
    panel = open<PointBezierPathPanel>({480, 300});
  }
  std::vector<float> sliders() const {
    std::vector<float> v;
    // Slider tags 101 to 108 hold x0, y0, x1, y1, x2, y2, x3 and y3 in window points.
    for (int t = 101; t <= 108; ++t) v.push_back(slider(panel, t)->value());
    return v;
  }
  PointBezierPathPanel* panel = nullptr;
};

TEST_F(TextPanelsPath, PresetWritesOnceFromTheWholeFirstPointAndMovesTheSliders) {
  // The x sliders span the window's width and the y sliders its height.
  EXPECT_FLOAT_EQ(slider(panel, 101)->maximumValue(), 1200);
  EXPECT_FLOAT_EQ(slider(panel, 102)->maximumValue(), 800);
  EXPECT_EQ(label(panel, 205), "p[2].x: 800");
  view.format.BPx0 = 100.6f;
  view.format.BPy0 = 50.2f;
  // Preset 1 drops the fractions of the first point, giving (100, 50), and places the other points
  // from it.
  tap(panel, 1);
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 1"}));
  const TEXT_DRAWING_FORMAT& f = view.format;
  EXPECT_EQ((std::vector<float>{f.BPx0, f.BPy0, f.BPx1, f.BPy1, f.BPx2, f.BPy2, f.BPx3, f.BPy3}),
            (std::vector<float>{100, 50, 150, 50, 800, 50, 900, 50}));
  // Each canvas point converted back: x 150 gives 600 + (150 − 500) / 2 = 425, and y 50 gives 400.
  EXPECT_EQ(sliders(), (std::vector<float>{400, 400, 425, 400, 750, 400, 800, 400}));
  EXPECT_EQ(label(panel, 207), "p[3].x: 800.00");
}

TEST_F(TextPanelsPath, PresetRowsAndTheLastRowForOtherTags) {
  const struct {
    int tag;
    float x3, y3;
  } cases[] = {{10, 0, -509.3f}, {11, 0, 548.13f}, {14, 0.3f, -571.92f}, {15, -0.06f, 560.5f}, {99, -0.06f, 560.5f}};
  // Tag 99 matches no row and gets the same values as 15, the last row.
  for (const auto& c : cases) {
    // Reset so that each preset's values are checked from a zeroed format.
    view.format = {};
    scene::Node* stand = scene::Node::create();
    stand->setTag(c.tag);
    // Any node with the right tag selects the preset, so no button has to be tapped.
    panel->selectPreset(stand);
    EXPECT_FLOAT_EQ(view.format.BPx3, c.x3) << "preset " << c.tag;
    EXPECT_FLOAT_EQ(view.format.BPy3, c.y3) << "preset " << c.tag;
  }
}

TEST_F(TextPanelsPath, WithinHalfASecondOfAPushOnlyPresetsWrite) {
  const scene::Point canvas[4] = {{500, 50}, {600, 50}, {700, 50}, {800, 50}};
  // windowPoints converts the canvas points, and setPoints pushes them the way a state from the
  // document arrives.
  panel->setPoints(panel->windowPoints(canvas));
  tool.run(0.3);
  panel->setPoints(panel->windowPoints(canvas));
  tool.run(0.3);
  // 0.3 s after the second push the slider's commit is dropped, while the preset tap below still
  // writes.
  slider(panel, 103)->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_TRUE(view.calls.empty()) << "0.3 s after the latest push";
  tap(panel, 2);
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 1"}));
  view.calls.clear();
  tool.run(0.6);
  // Past the half-second window the panel is applying again.
  ASSERT_TRUE(panel->isApplying());
  slider(panel, 101)->setValue(410);
  // Clearing after setValue keeps only what pointChanged itself writes.
  view.calls.clear();
  // A drag-inside event updates the label but writes nothing; only the touch-up writes.
  panel->pointChanged(slider(panel, 101), scene::Control::kEventDragInside);
  EXPECT_TRUE(view.calls.empty()) << "event 2";
  EXPECT_EQ(label(panel, 201), "p[0].x: 410.00");
  slider(panel, 101)->sendActionsForControlEvents(scene::Control::kEventTouchUpOutside);
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 1"}));
  // Window x 410 lies 190 points left of the centre, which is 380 canvas pixels left of 500.
  EXPECT_FLOAT_EQ(view.format.BPx0, 120) << "500 + (410 − 600) × 2";
}

TEST_F(TextPanelsPath, APushedPointCommitsBackToWhereItWas) {
  // Canvas y 200 shows at window y 200 with the view's centre at canvas y −200.
  view.viewRect = {500 - 2048, -200 - 2048, 4096, 4096};
  // Set after the panel opened; windowPoints and the commits below use this centre.
  const scene::Point canvas[4] = {{500, 200}, {500, 300}, {500, -300}, {500, 0}};
  scene::Dictionary* points = panel->windowPoints(canvas);
  // Canvas y 200 is 400 pixels from the centre at −200, which is 200 window points, so it shows at
  // 400 − 200 = 200; canvas 300 gives 150.
  EXPECT_FLOAT_EQ(points->get<scene::Float>("pointBezierPath_0_y")->value(), 200);
  EXPECT_FLOAT_EQ(points->get<scene::Float>("pointBezierPath_1_y")->value(), 150) << "canvas y down, window y up";
  panel->setPoints(points);
  // Pushing the points writes nothing.
  EXPECT_TRUE(view.calls.empty());
  tool.run(0.6);
  view.format.BPy0 = 0;
  slider(panel, 102)->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  // Past the window, committing slider 102 converts window y 200 back to canvas 200, overwriting
  // the 0 set just before.
  EXPECT_FLOAT_EQ(view.format.BPy0, 200);
  slider(panel, 106)->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  // Slider 106 holds y2 as window 400 − (−300 + 200) / 2 = 450, which converts back to −300.
  EXPECT_FLOAT_EQ(view.format.BPy2, -300);
}

}  // namespace
