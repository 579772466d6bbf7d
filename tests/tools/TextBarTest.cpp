// The text bar over the stand-in document view: pushes of the layer's state update the bar and
// write nothing, the user's changes write one field each, and the edit box reaches the view.

#include <string>
#include <vector>

#include "BusRecorder.h"
#include "ControlSlider.h"
#include "Dictionary.h"
#include "FakeDrawView.h"
#include "Float.h"
#include "Integer.h"
#include "Label.h"
#include "String.h"
#include "TextBar.h"
#include "ToolsFixture.h"

namespace {

using Calls = std::vector<std::string>;
// The bar spans window y 750 to 800; 776 lies within it, one above the middle.
constexpr float kBarY = 776;  // the bar's controls' centre line in the window

// Turns a bar-local x offset into a window tap x by adding 60 and truncating, so xOf(399) is 459.
float xOf(float offset) { return float(int(60 + offset)); }

class TextBarTest : public tooltest::ToolsFixture<1200, 800> {
 protected:
  void SetUp() override {
    bar = TextBar::create();
    bar->setTag(TextBar::kBarTag);
    // Everything the bar writes shows up in the fake view's calls and format.
    bar->setDrawView(&view);
    bar->setContentSize({1200, 50});
    bar->setAnchorPoint({0, 0});
    bar->setPosition(scene::Point{0, 750});
    root->addChild(bar, 1);
    tool.step();
  }

  // A spacing of −100 means the key is left out; only a larger value is stored, as a Float under
  // "spacing".
  static scene::Dictionary* state(std::initializer_list<std::pair<const char*, int>> ints, float spacing = -100) {
    scene::Dictionary* d = scene::Dictionary::create();
    for (const auto& [key, value] : ints) d->set(key, scene::Integer::create(value));
    if (spacing > -100) d->set("spacing", scene::Float::create(spacing));
    return d;
  }
  static scene::Dictionary* colour(int r, int g, int b, int a) {
    // The channels go in as four integer keys, the form the colour callbacks read.
    return state({{"red", r}, {"green", g}, {"blue", b}, {"alpha", a}});
  }
  // Null when the tagged child is not a ControlButton.
  scene::ControlButton* button(int tag) const { return dynamic_cast<scene::ControlButton*>(bar->childByTag(tag)); }
  bool visible(int tag) const { return bar->childByTag(tag)->isVisible(); }
  std::string spacingLabel() const {
    return dynamic_cast<scene::Label*>(bar->childByTag(TextBar::kTagSpacingLabel))->string();
  }
  std::vector<bool> alignmentLit() const {
    // Highlight state of the left, centre and right alignment buttons, tags 300 to 302.
    return {button(300)->isHighlighted(), button(301)->isHighlighted(), button(302)->isHighlighted()};
  }
  scene::Color3B tint(int tag) const { return button(tag)->backgroundSprite()->color(); }

  tooltest::FakeDrawView view;
  TextBar* bar = nullptr;
};

TEST_F(TextBarTest, PushSetsTheControlsAndWritesNothing) {
  scene::Dictionary* d = state({{"aglinment", 2}, {"textStyleIndex", 11}, {"fontRed", 255}, {"fontGreen", 128},
                                {"fontBlue", 0}, {"edgeRed", 0}, {"edgeGreen", 0}, {"edgeBlue", 255}},
                               1.5f);
  bar->setGeneralDrawingFormat(d);
  // Alignment 2 lights the third button, style 11 shows the relief button 208 and hides 207, and
  // spacing 1.5 prints with two decimals.
  EXPECT_EQ(alignmentLit(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(visible(208));
  EXPECT_FALSE(visible(207));
  EXPECT_EQ(spacingLabel(), "Spacing:1.50");
  // The tints of 551 and 552 follow the pushed font and edge colours.
  EXPECT_TRUE(tint(551) == (scene::Color3B{255, 128, 0}));
  EXPECT_TRUE(tint(552) == (scene::Color3B{0, 0, 255}));
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(TextBarTest, UserChangesWaitHalfASecondAfterTheLatestPush) {
  bar->setGeneralDrawingFormat(state({{"aglinment", 0}}));
  // The second push restarts the half-second window, even though 0.2 + 0.3 = 0.5 s have passed
  // since the first.
  tool.run(0.2);
  bar->setGeneralDrawingFormat(state({{"aglinment", 0}}));
  tool.run(0.3);
  // The tap still lights the middle button, though nothing is written.
  touches.tap(xOf(399), kBarY);
  EXPECT_TRUE(view.calls.empty()) << "0.3 s after the latest push";
  EXPECT_EQ(alignmentLit(), (std::vector<bool>{false, true, false}));
  // Now 0.6 s have passed since the latest push, so both taps write, each with 1, even though the
  // alignment does not change.
  tool.run(0.3);
  touches.tap(xOf(399), kBarY);
  touches.tap(xOf(399), kBarY);
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 1", "setTextDrawingFormat 1"}));
  EXPECT_EQ(view.format.Align, 1);
  EXPECT_EQ(alignmentLit(), (std::vector<bool>{false, true, false}));
}

TEST_F(TextBarTest, SpacingPreviewsWhileDraggingAndCommitsOnRelease) {
  auto* slider = dynamic_cast<scene::ControlSlider*>(bar->childByTag(TextBar::kTagSpacingSlider));
  const float x = slider->position().x;
  // Two moves along the slider, then one far right and 100 above; the value is pinned at 2.0 by
  // the end.
  touches.drag({x, kBarY}, {{x + 20, kBarY}, {x + 40, kBarY}, {x + 300, kBarY + 100}});
  ASSERT_GE(view.calls.size(), 3u);
  EXPECT_EQ(view.calls.back(), "setTextDrawingFormat 1");
  // Every write before the last carries 0, and only the release's write carries 1.
  for (std::size_t i = 0; i + 1 < view.calls.size(); ++i) EXPECT_EQ(view.calls[i], "setTextDrawingFormat 0");
  EXPECT_FLOAT_EQ(view.format.Spacing, slider->value());
  EXPECT_FLOAT_EQ(slider->value(), 2.0f);
  EXPECT_EQ(spacingLabel(), "Spacing:2.00");
}

TEST_F(TextBarTest, ReliefButtonsSwapAndWriteTheStyle) {
  // xOf(760) hits the relief button in both states; each tap flips the style between 11 and 0 and
  // writes it.
  touches.tap(xOf(760), kBarY);
  EXPECT_EQ(view.format.TextStyleIndex, 11);
  EXPECT_TRUE(visible(208));
  EXPECT_FALSE(visible(207));
  touches.tap(xOf(760), kBarY);
  EXPECT_EQ(view.format.TextStyleIndex, 0);
  EXPECT_TRUE(visible(207));
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 1", "setTextDrawingFormat 1"}));
}

TEST_F(TextBarTest, ChosenColoursAreWrittenEvenJustAfterAPush) {
  // Pushes nothing, but still opens the half-second window, which the colour writes below ignore.
  bar->setGeneralDrawingFormat(state({}));
  tool.run(0.1);
  bar->fontColorChanged(colour(255, 128, 0, 255));
  EXPECT_EQ(view.calls, (Calls{"setTextDrawingFormat 1"}));
  // Packed with red in the low byte and alpha in the high byte: (255, 128, 0, 255) gives
  // 0xFF0080FF.
  EXPECT_EQ(view.format.FontColor, 0xFF0080FFu);
  EXPECT_TRUE(tint(551) == (scene::Color3B{255, 128, 0}));
  bar->edgeColorChanged(colour(1, 2, 3, 4));
  // (1, 2, 3, 4) gives 0x04030201, and the font colour keeps the value written before.
  EXPECT_EQ(view.format.EdgeColor, 0x04030201u);
  EXPECT_EQ(view.format.FontColor, 0xFF0080FFu) << "one field at a time";
  view.calls.clear();
  // A null dictionary writes nothing.
  bar->fontColorChanged(nullptr);
  EXPECT_TRUE(view.calls.empty()) << "posted bare";
}

TEST_F(TextBarTest, PanelButtonsReplaceTheirConnectionAndOpenTheTextPanels) {
  // Records only these two notifications.
  tooltest::BusRecorder bus{"notificationTextOpenAdvancedFeaturesPanel", "notificationTextOpenPointBezierPathPanel"};
  touches.tap(xOf(294), kBarY);
  touches.tap(xOf(294), kBarY);
  touches.tap(xOf(490), kBarY);
  touches.tap(xOf(530), kBarY);
  // A second tap on the font button closes the open font panel and opens it again; the first
  // colour button opens 551, and the second closes 551 before opening 552.
  EXPECT_EQ(host.lines, (Calls{"openFontPanel", "closeFontPanel", "openFontPanel", "openColorPanel 551",
                               "closeColorPanel 551", "openColorPanel 552"}));
  // Opening a colour panel leaves the font panel open.
  EXPECT_TRUE(bar->hasFontPanel());
  touches.tap(xOf(595), kBarY);
  touches.tap(xOf(632), kBarY);
  EXPECT_EQ(bus.lines(), (Calls{"notificationTextOpenAdvancedFeaturesPanel", "notificationTextOpenPointBezierPathPanel"}));
}

struct PushCase {
  const char* name;
  std::initializer_list<std::pair<const char*, int>> ints;
  std::vector<bool> lit;
  bool relief;
  const char* spacing;
};

TEST_F(TextBarTest, MissingAndOutOfRangeKeysReadAsTheDefaults) {
  // Out-of-range alignments clamp to the nearest end, style 5 reads as plain, and missing keys
  // give left, plain, spacing 1.00 and black.
  const PushCase cases[] = {
      {"missing keys", {}, {true, false, false}, false, "Spacing:1.00"},
      {"alignment beyond right", {{"aglinment", 7}}, {false, false, true}, false, "Spacing:1.00"},
      {"alignment below left", {{"aglinment", -3}}, {true, false, false}, false, "Spacing:1.00"},
      {"style the library draws plain", {{"textStyleIndex", 5}}, {true, false, false}, false, "Spacing:1.00"},
      {"relief", {{"textStyleIndex", 11}}, {true, false, false}, true, "Spacing:1.00"},
  };
  for (const PushCase& c : cases) {
    // A full state (style 11, alignment 1, spacing 0.25) goes first, so any value that survived
    // the case's partial push would show.
    bar->setGeneralDrawingFormat(state({{"textStyleIndex", 11}, {"aglinment", 1}}, 0.25f));
    bar->setGeneralDrawingFormat(state(c.ints));
    EXPECT_EQ(alignmentLit(), c.lit) << c.name;
    EXPECT_EQ(visible(208), c.relief) << c.name;
    EXPECT_EQ(visible(207), !c.relief) << c.name;
    EXPECT_EQ(spacingLabel(), c.spacing) << c.name;
    // The font tint falls back to black when no colour keys are pushed.
    EXPECT_TRUE(tint(551) == (scene::Color3B{0, 0, 0})) << c.name;
  }
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(TextBarTest, EditBoxTypingReachesTheViewAndPushedTextDoesNot) {
  scene::EditBox* box = bar->editBox();
  ASSERT_NE(box, nullptr);
  auto* field = dynamic_cast<scene::MemoryTextField*>(box->nativeField());
  ASSERT_NE(field, nullptr);
  // Pushed text fills the box without writing to the view.
  bar->setEditBoxText(scene::String::create("pushed"));
  EXPECT_EQ(box->text(), "pushed");
  EXPECT_TRUE(view.calls.empty());
  // Each typed change sends the whole text so far, and finishing sends onTextEditEnded.
  field->type("H");
  field->type("Hi");
  field->finish();
  EXPECT_EQ(view.calls, (Calls{"setTextFromEditBox H", "setTextFromEditBox Hi", "onTextEditEnded"}));
}

TEST_F(TextBarTest, TheFieldHidesWithTheBar) {
  auto* field = dynamic_cast<scene::MemoryTextField*>(bar->editBox()->nativeField());
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->isShown());
  bar->setBarVisible(false);
  EXPECT_FALSE(field->isShown());
  bar->setBarVisible(true);
  EXPECT_TRUE(field->isShown());
  // Retained so the bar survives being taken off stage; the release at the end balances this, and
  // a step comes before the field is checked.
  bar->retain();
  bar->removeFromParent(false);
  tool.step();
  EXPECT_FALSE(field->isShown()) << "off stage";
  bar->release();
}

}  // namespace
