// The eraser bar over the stand-in document view: the preset row from "eraser.txt", choosing a
// preset, applying, and the sliders' records shared with the brush bar.

#include <fstream>

#include "BrushNameFile.h"
#include "BrushValueList.h"
#include "BrushesBar.h"
#include "EraserBar.h"
#include "FakeDrawView.h"
#include "ToolsFixture.h"

namespace {

using tools::EraserBar;

// Window y of the preset row's centre, used for taps.
constexpr float kRow = 26;

class EraserBarTest : public tooltest::ToolsFixture<1200, 800> {
 protected:
  // The bars share the brush value list. It is emptied before and after each test so records don't
  // carry over between tests.
  EraserBarTest() { tools::getBrushValueList().clear(); }
  ~EraserBarTest() override { tools::getBrushValueList().clear(); }

  EraserBar* make(const std::string& list) {
    // Each name gets an 8 x 8 preview picture, and the list file is written before the bar that
    // reads it is created.
    for (const std::string& name : tools::splitBrushNames(list)) resources.addPicture(name + "_prev.png", 8, 8);
    resources.addFile("eraser.txt", list);
    EraserBar* bar = EraserBar::create();
    bar->setTag(204);
    bar->setBrushDelegate(&view);
    bar->setContentSize({1200, 50});
    root->addChild(bar, 1);
    return bar;
  }

  tooltest::FakeDrawView view;
};

TEST_F(EraserBarTest, TwelvePresetsStandInOneRowPastTheBarsWidth) {
  EraserBar* bar = make("e0 e1 e2\ne3\te4 e5 e6 e7 e8 e9 e10 e11\n");
  ASSERT_EQ(bar->presetButtons().size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const scene::ControlButton* button = bar->presetButtons()[std::size_t(i)];
    // Presets stand 40 apart from x = 100 in the 50-high bar, and only preset 0 starts tinted as
    // chosen. The rule follows at 100 + 12 x 40 = 580.
    EXPECT_EQ(button->position(), (scene::Point{100.0f + 40.0f * float(i), 26})) << i;
    EXPECT_EQ(button->tag(), i);
    EXPECT_EQ(button->backgroundSprite()->color(),
              i == 0 ? (scene::Color3B{166, 166, 166}) : (scene::Color3B{255, 255, 255}));
  }
  EXPECT_EQ(bar->ruleSprite()->position().x, 580);
  // A later layout places the same buttons and sliders again and adds nothing.
  const std::size_t children = bar->children().size();
  const scene::ControlButton* last = bar->presetButtons()[11];
  bar->setContentSize({1200, 60});
  EXPECT_EQ(bar->children().size(), children);
  EXPECT_EQ(bar->presetButtons()[11], last);
  // After the relayout at height 60 the row sits at y = 31 with 40 x 40 buttons, and the last
  // button is at 60 + 12 x 50 = 660.
  EXPECT_EQ(last->position(), (scene::Point{60.0f + 12 * 50.0f, 31}));
  EXPECT_EQ(last->contentSize(), (scene::Size{40, 40}));
}

TEST_F(EraserBarTest, ChosenPresetPressedAgainCallsNothingAndApplySelectsPresetZero) {
  EraserBar* bar = make("hard soft");
  bar->applySelectedEraser();
  EXPECT_EQ(view.calls, std::vector<std::string>{"selectBrush hard"});
  view.calls.clear();
  // x = 100 hits preset 0, which is already chosen, so nothing is called. x = 140 hits preset 1.
  touches.tap(100, kRow);
  EXPECT_TRUE(view.calls.empty());
  touches.tap(140, kRow);
  EXPECT_EQ(view.calls, std::vector<std::string>{"selectBrush soft"});
  EXPECT_EQ(bar->selectedIndex(), 1);
  EXPECT_EQ(bar->presetButtons()[0]->backgroundSprite()->color(), (scene::Color3B{255, 255, 255}));
  EXPECT_EQ(bar->presetButtons()[1]->backgroundSprite()->color(), (scene::Color3B{166, 166, 166}));
}

TEST_F(EraserBarTest, PresetNamedLikeAFavouriteSharesItsRecord) {
  // A record with the preset's name exists before the bar is made, so the eraser's radius slider
  // (setting 3) writes into that record.
  tools::addBrushValues(tools::getBrushValueList(), "shared", 1, 0.5f, 0.5f, 0.5f);
  EraserBar* eraser = make("shared");
  eraser->sliders().slider(3)->setValue(2.5f);
  EXPECT_EQ(eraser->sliders().label(3)->string(), "Radius:2.5");

  std::ofstream(host.favouritePath = (resources.home() / "favourites.txt").string()) << "shared";
  tools::BrushesBar* brushes = tools::BrushesBar::create();
  brushes->setBrushDelegate(&view);
  brushes->setContentSize({1200, 50});
  view.calls.clear();
  // The brush bar chooses the favourite of the same name and applies the 2.5 set through the
  // eraser. No second record appears.
  brushes->applySelectedBrush();
  EXPECT_FLOAT_EQ(brushes->sliders().slider(3)->value(), 2.5f);
  EXPECT_EQ(view.calls[1], "setBrushSetting 3 2.5");
  EXPECT_EQ(tools::getBrushValueList().size(), 1u);
}

TEST_F(EraserBarTest, NoPresetsPutTheRuleAfterTheIconAndTheSlidersStillWork) {
  EraserBar* bar = make("");
  EXPECT_TRUE(bar->presetButtons().empty());
  EXPECT_EQ(bar->ruleSprite()->position().x, 100);
  EXPECT_GT(bar->sliders().label(3)->position().x, 100);
  bar->applySelectedEraser();
  EXPECT_TRUE(view.calls.empty());
  // A value of 3 comes out as 2 in both the call and the label. With no preset, no record is made.
  bar->sliders().slider(0)->setValue(3);
  EXPECT_EQ(view.calls, std::vector<std::string>{"setBrushSetting 0 2"});
  EXPECT_EQ(bar->sliders().label(0)->string(), "Opaque:2");
  EXPECT_TRUE(tools::getBrushValueList().empty());
}

}  // namespace
