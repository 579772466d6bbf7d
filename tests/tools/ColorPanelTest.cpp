// The colour panel: the custom swatches' cursor, the colour it reports, and items of others.

#include "BusRecorder.h"
#include "ColorPanel.h"
#include "NotificationCenter.h"
#include "ToolsFixture.h"

namespace {

using tools::ColorPanel;

// The panel is parented to the root at 220 x 320, which builds its seven custom swatches and a
// picker.
class ColorPanelTest : public tooltest::ToolsFixture<800, 600> {
 protected:
  void SetUp() override {
    panel = ColorPanel::create();
    panel->setTag(104);
    panel->setContentSize({220, 320});
    panel->setParentNode(root);
  }
  // Reads the colour of swatch i through the item's out-parameters.
  std::array<int, 3> swatch(unsigned i) const {
    std::array<int, 3> c{};
    panel->customColors()[i]->getItemColor(&c[0], &c[1], &c[2]);
    return c;
  }
  // Fires the add button as a finished tap would. This writes the panel's colour into the swatch
  // at the write cursor.
  void add() { panel->addButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside); }
  ColorPanel* panel = nullptr;
};

TEST_F(ColorPanelTest, AddFillsTheSwatchesFromTheLeftAndWraps) {
  ASSERT_EQ(panel->customColors().size(), 7u);
  // No colour has been set yet, so the first add writes black into swatch 0 and moves the cursor
  // to 1.
  add();
  EXPECT_EQ(swatch(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(panel->writeCursor(), 1u);
  // Six more adds fill swatches 1 to 6 and wrap the cursor from 7 back to 0. The next add then
  // overwrites swatch 0 and makes it the active swatch.
  for (int i = 1; i < 7; ++i) add();
  EXPECT_EQ(panel->writeCursor(), 0u);
  panel->setColor(0, 255, 0);
  add();
  EXPECT_EQ(swatch(0), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(panel->writeCursor(), 1u);
  EXPECT_TRUE(panel->customColors()[0]->isActive());
  EXPECT_FALSE(panel->customColors()[6]->isActive());
}

TEST_F(ColorPanelTest, ChosenSwatchGivesItsColourAndTakesTheNextAdd) {
  panel->setColor(0, 0, 255);
  for (int i = 0; i < 4; ++i) add();
  panel->setColor(200, 100, 50);
  tooltest::BusRecorder bus{"notificationColorPickerValueChanged"};
  // Swatch 3 was written blue by the fourth add. Activating it sets the panel colour to blue,
  // reports the change twice and moves the write cursor to 3.
  scene::NotificationCenter::shared().post("notificationColorItemActive", panel->customColors()[3]);
  int r = 0, g = 0, b = 0;
  panel->getColor(&r, &g, &b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(bus.lines().size(), 2u);
  EXPECT_EQ(panel->writeCursor(), 3u);
  panel->setColor(255, 255, 0);
  add();
  EXPECT_EQ(swatch(3), (std::array<int, 3>{255, 255, 0}));
  EXPECT_EQ(panel->writeCursor(), 4u);
}

TEST_F(ColorPanelTest, SetColorReportsTwiceAndKeepsTheColour) {
  tooltest::BusRecorder bus{"notificationColorPickerValueChanged"};
  panel->setColor(200, 100, 50);
  EXPECT_EQ(bus.lines().size(), 2u);
  int r = 0, g = 0, b = 0;
  panel->getColor(&r, &g, &b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{200, 100, 50}));
}

TEST_F(ColorPanelTest, ItemsOfOthersAndASecondLayoutChangeNothing) {
  add();
  ColorPanel* other = ColorPanel::create();
  other->setContentSize({220, 320});
  tools::CIColorItem* stray = tools::CIColorItem::create();
  stray->setTag(9);
  // Only this panel's own swatches move its cursor. The other panel's item moves that panel's
  // cursor to 5, and the stray tagged item moves neither.
  scene::NotificationCenter::shared().post("notificationColorItemActive", other->customColors()[5]);
  scene::NotificationCenter::shared().post("notificationColorItemActive", stray);
  EXPECT_EQ(panel->writeCursor(), 1u);
  EXPECT_EQ(panel->activeIndex(), 0u);
  EXPECT_EQ(other->writeCursor(), 5u) << "its own item";

  tools::CIColorPicker* picker = panel->picker();
  // A second layout keeps the same picker as the only child of its type, and keeps the seven
  // swatches.
  panel->setContentSize({240, 340});
  EXPECT_EQ(panel->picker(), picker);
  int pickers = 0;
  for (const auto& child : panel->children()) pickers += dynamic_cast<tools::CIColorPicker*>(child.get()) != nullptr;
  EXPECT_EQ(pickers, 1);
  EXPECT_EQ(panel->customColors().size(), 7u);
}

}  // namespace
