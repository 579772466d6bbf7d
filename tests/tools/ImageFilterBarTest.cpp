// The image filter bar and the filter list over the document library's filter table.

#include "Dictionary.h"
#include "FakeDrawView.h"
#include "Float.h"
#include "ImageFiltersBar.h"
#include "ImageFiltersNamePanel.h"
#include "Integer.h"
#include "RefPtr.h"
#include "ToolsFixture.h"
#include "docapi.h"

namespace {

using tools::ImageFiltersBar;
using tools::ImageFiltersNamePanel;
using Calls = std::vector<std::string>;

// The index starts at -1, so -1 is returned whenever the lookup leaves it unwritten. -1 is also
// the value showIndex(-1) sends to clear the bar.
int filterIndex(const char* name) {
  int index = -1;
  Doc_Filter_GetAlgorithmFromName(name, &index);
  return index;
}

// A window 1139 wide gives parameter columns of 100.
class ImageFilterBarTest : public tooltest::ToolsFixture<1139, 600> {
 protected:
  // Each test starts with a bar that reports to the fake view. The view records every document
  // call as a string, and the tests compare those strings. The bar's width matches the window,
  // which gives parameter columns of 100.
  void SetUp() override {
    bar = ImageFiltersBar::create();
    bar->setDrawView(&view);
    root->addChild(bar);
    bar->setContentSize({1139, 50});
  }
  void showMonoChrome() {
    scene::Dictionary* d = scene::Dictionary::create();
    d->set("paramIndex0", scene::Float::create(1.0f));
    d->set("paramIndex1Blue", scene::Integer::create(80));
    d->set("paramIndex1Green", scene::Integer::create(128));
    d->set("paramIndex1Red", scene::Integer::create(160));
    d->set("index", scene::Integer::create(filterIndex("MonoChrome")));
    bar->setImageFiltersBar(d);
  }
  // With only an index, every parameter keeps whatever default the bar gives it.
  void showIndex(int index) {
    scene::Dictionary* d = scene::Dictionary::create();
    d->set("index", scene::Integer::create(index));
    bar->setImageFiltersBar(d);
  }
  // Builds the payload paramColorChanged reads, with alpha fixed at 255 and type fixed at 4.
  // paramIndex picks the button: the tests treat parameter 1 as button tag 501 and parameter 0 as
  // tag 500.
  scene::Dictionary* colour(int param, int red, int green, int blue) {
    scene::Dictionary* d = scene::Dictionary::create();
    d->set("red", scene::Integer::create(red));
    d->set("green", scene::Integer::create(green));
    d->set("blue", scene::Integer::create(blue));
    d->set("alpha", scene::Integer::create(255));
    d->set("paramIndex", scene::Integer::create(param));
    d->set("type", scene::Integer::create(4));
    return d;
  }
  ImageFiltersBar* bar = nullptr;
  tooltest::FakeDrawView view;
};

// Showing MonoChrome first proves the area had children, so the empty area after index -1 shows it
// was cleared rather than never filled.
TEST_F(ImageFilterBarTest, NoFilterShowsNullAndAnEmptyArea) {
  showMonoChrome();
  ASSERT_FALSE(bar->paramArea()->children().empty());
  showIndex(-1);
  EXPECT_EQ(bar->filterNameLabel()->string(), "Null");
  EXPECT_TRUE(bar->paramArea()->children().empty());
  EXPECT_EQ(bar->filterIndex(), -1);
}

TEST_F(ImageFilterBarTest, NumberAndColourParametersInTheirColumns) {
  showMonoChrome();
  EXPECT_EQ(bar->filterNameLabel()->string(), "MonoChrome");
  tools::CCMyControlSlider* slider = bar->paramSlider(0);
  ASSERT_NE(slider, nullptr);
  // Column 0 spans 0 to 100. The slider sits at 12.5, and its value of 1.0 lies halfway along a
  // range that ends at 2.0.
  EXPECT_FLOAT_EQ(slider->position().x, 12.5f);
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  EXPECT_FLOAT_EQ(slider->maximumValue(), 2.0f);
  EXPECT_EQ(bar->paramColorButton(0), nullptr);
  scene::ControlButton* button = bar->paramColorButton(1);
  ASSERT_NE(button, nullptr);
  // Parameter 1's column starts at 100, so its button is centred at 150 and its name label (tag
  // 201) sits a quarter in, at 125.
  EXPECT_FLOAT_EQ(button->position().x, 150);
  EXPECT_EQ(button->backgroundSprite()->color(), (scene::Color3B{160, 128, 80}));
  EXPECT_EQ(bar->paramArea()->childByTag(201)->position().x, 125) << "the colour's name a quarter in";
  EXPECT_TRUE(view.calls.empty()) << "building writes nothing";
}

TEST_F(ImageFilterBarTest, DragPreviewsOnOneSliderAndCommitsOnRelease) {
  showMonoChrome();
  tools::CCMyControlSlider* slider = bar->paramSlider(0);
  const float track = slider->backgroundSprite()->contentSize().width;
  const float y = slider->contentSize().height / 2;
  // The drag runs from half the track to a quarter of it. With a maximum of 2, that is value 1 to
  // value 0.5. The first call is preview "0 1 0" (parameter 0, value 1, flag 0) and the last is
  // commit "0 0.5 1".
  touches.drag(slider->convertToWorldSpace({track * 0.5f, y}), {slider->convertToWorldSpace({track * 0.25f, y})});
  ASSERT_GE(view.calls.size(), 3u);
  EXPECT_EQ(view.calls.front(), "setImageFilterParams 0 1 0");
  EXPECT_EQ(view.calls.back(), "setImageFilterParams 0 0.5 1");
  // Every call before the last ends in flag 0, so only the release commits.
  for (std::size_t i = 0; i + 1 < view.calls.size(); ++i) EXPECT_EQ(view.calls[i].back(), '0') << view.calls[i];
  EXPECT_EQ(bar->paramSlider(0), slider) << "no rebuild under the pointer";
}

TEST_F(ImageFilterBarTest, ColourGoesOnlyToAColourParameterOfTheCurrentFilter) {
  showMonoChrome();
  bar->paramColorChanged(colour(1, 10, 20, 30));
  EXPECT_EQ(bar->paramColorButton(1)->backgroundSprite()->color(), (scene::Color3B{10, 20, 30}));
  ASSERT_EQ(view.calls.size(), 1u);
  EXPECT_EQ(view.calls[0].substr(0, 23), "setImageFilterParams 1 ");
  EXPECT_EQ(view.calls[0].back(), '1');
  // The colour is packed with red in the low byte, green shifted by 8 and blue by 16: 10 + 5120 +
  // 1966080 = 1971210.
  EXPECT_EQ(view.lastFilterValue.uValue, 10u + 20u * 256 + 30u * 65536);

  view.calls.clear();
  bar->paramColorChanged(colour(0, 1, 2, 3));
  EXPECT_TRUE(view.calls.empty()) << "parameter 0 is a number";
  scene::Dictionary* brightness = scene::Dictionary::create();
  brightness->set("paramIndex0", scene::Float::create(0));
  brightness->set("index", scene::Integer::create(filterIndex("Brightness")));
  // Brightness has only the number parameter 0, so a colour for parameter 1 has no button to land
  // on.
  bar->setImageFiltersBar(brightness);
  bar->paramColorChanged(colour(1, 1, 2, 3));
  EXPECT_TRUE(view.calls.empty()) << "no button 501 any more";
}

TEST_F(ImageFilterBarTest, ASecondColourButtonClosesTheFirstConnection) {
  // Levels gives colour buttons at both parameters 0 and 1.
  showIndex(filterIndex("Levels"));
  ASSERT_NE(bar->paramColorButton(1), nullptr);
  bar->paramColorButton(0)->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  bar->paramColorButton(1)->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_EQ(host.linesStartingWith("openColorPanel").size(), 2u);
  // Keeps only the host lines about the colour panel, so their order can be compared exactly.
  const auto colourLines = [this] {
    Calls lines;
    for (const auto& line : host.lines)
      if (line.find("ColorPanel") != std::string::npos) lines.push_back(line);
    return lines;
  };
  // Opening 501 first closes the panel connected to 500, and 501 ends up as the open panel.
  EXPECT_EQ(colourLines(), (Calls{"openColorPanel 500", "closeColorPanel 500", "openColorPanel 501"}));
  ASSERT_NE(bar->colorPanel(), nullptr);
  EXPECT_EQ(bar->colorPanel()->tag(), 501);
}

TEST_F(ImageFilterBarTest, ListChoosesAFilterAndLeavesAfterThreeTenths) {
  // Kept as its owner keeps it.
  scene::RefPtr<ImageFiltersNamePanel> kept(ImageFiltersNamePanel::create());
  // The raw pointer stays usable after the list leaves root, because kept still holds a reference
  // to it.
  ImageFiltersNamePanel* list = kept.get();
  list->setTag(108);
  list->setDrawView(&view);
  list->setContentSize({240, 300});
  list->setPosition(scene::Point{300, 100});
  list->setParentNode(root);
  ASSERT_NE(list->table(), nullptr);
  // Row 0 is the extra Null row, so filter index i is shown at row i + 1.
  EXPECT_EQ(list->numberOfCellsInTableView(list->table()), Doc_Filter_GetCount2() + 1);
  EXPECT_EQ(ImageFiltersNamePanel::rowName(0), "Null");
  EXPECT_EQ(ImageFiltersNamePanel::rowName(filterIndex("Gamma") + 1), "Gamma");

  // Row 0 is the top row under the title bar.
  touches.tap(350, 100 + 300 - list->getBarHeight() - 15);
  // The tap lands 15 below the title bar, inside row 0, and selects Null without waiting for the
  // close.
  EXPECT_EQ(view.calls, Calls{"selectImageFilter Null"});
  // The list stays through eight steps; the ninth is the one that passes the 0.3 s delay and
  // removes it.
  for (int frame = 0; frame < 8; ++frame) tool.step();
  EXPECT_EQ(root->childByTag(108), list) << "still there before 0.3 s";
  tool.step();
  EXPECT_EQ(root->childByTag(108), nullptr);

  // Taken down before its close, it stays open when shown again.
  list->show(true);
  // The same tap starts a new close. Hiding and then showing the list again cancels that pending
  // close, so it survives twelve steps, more than the nine that removed it before.
  touches.tap(350, 100 + 300 - list->getBarHeight() - 15);
  list->show(false);
  list->show(true);
  for (int frame = 0; frame < 12; ++frame) tool.step();
  EXPECT_EQ(root->childByTag(108), list);
}

}  // namespace
