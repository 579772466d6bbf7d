// The layer panel: list offsets after reloads, the background thumbnail (the bundle's pictures
// decoded in the program), its touches and buttons.

#include "BusRecorder.h"
#include "ImageDecoder.h"
#include "ListPanels.h"
#include "NotificationCenter.h"
#include "String.h"
#include "Texture2D.h"
#include "ToolsFixture.h"
#include "Touch.h"

namespace {

using tools::LayerPanel;

class LayerPanelTest : public tooltest::ToolsFixture<800, 600> {
 protected:
  LayerPanel* make(tooltest::FakeDrawView* v) { return tooltest::makeLayerPanel(root, v, rows); }
  float reloadFrom(LayerPanel* panel, float y) {
    panel->table()->setContentOffset({0, y}, false);
    scene::NotificationCenter::shared().post("notificationTableViewReload");
    return panel->table()->contentOffset().y;
  }
  bool claims(LayerPanel* panel, float x, float y) {
    scene::Touch touch(1, {x, 600 - y}, {x, y});
    return panel->touchBegan(&touch);
  }
  scene::Size thumbnailSize(LayerPanel* panel) {
    scene::Sprite* s = panel->backgroundThumbnail();
    return s && s->texture() ? scene::Size{float(s->texture()->pixelsWide()), float(s->texture()->pixelsHigh())}
                             : scene::Size{};
  }
  tooltest::FakeDrawView view;
  tooltest::LayerRows rows{view};
};

TEST_F(LayerPanelTest, ReloadKeepsTheRowsInTheView) {
  LayerPanel* panel = make(&view);
  ASSERT_FLOAT_EQ(panel->table()->viewSize().height, 200);
  view.layerCount = 3;
  EXPECT_FLOAT_EQ(reloadFrom(panel, 0), 50);
  view.layerCount = 10;
  EXPECT_FLOAT_EQ(reloadFrom(panel, 20), 0);
  EXPECT_FLOAT_EQ(reloadFrom(panel, -250), -250);
  EXPECT_FLOAT_EQ(reloadFrom(panel, -300), -300);
  EXPECT_FLOAT_EQ(reloadFrom(panel, -400), -300);

  panel->addButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_EQ(view.calls.back(), "addLayer");
  EXPECT_FLOAT_EQ(reloadFrom(panel, -100), -150) << "one row lower after an addition";
  EXPECT_FLOAT_EQ(reloadFrom(panel, -100), -100) << "once";
  scene::NotificationCenter::shared().post("notificationTableViewAddLayer");
  EXPECT_FLOAT_EQ(reloadFrom(panel, -100), -150);
}

TEST_F(LayerPanelTest, BackgroundThumbnailFitsTheCell) {
  resources.addPicture("wide.png", 1000, 500);
  resources.addPicture("tall.png", 40, 1000);
  resources.addFile("junk.png", "not a picture");
  LayerPanel* panel = make(&view);
  const auto show = [&](const char* name) { panel->setBackgroundCell(scene::String::create(name)); };
  const std::uint64_t decodes = imageio::detail::decodesOnThisThread();
  show("wide.png");
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{59, 29}));
  show("tall.png");
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{1, 38}));
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes) << "the bundle's pictures went to the decoder helper";
  show("null");
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{20, 20})) << "cipanel_content.png";
  scene::Sprite* before = panel->backgroundThumbnail();
  show("junk.png");
  show("../etc/passwd");
  show((resources.path() / "missing.png").c_str());
  EXPECT_EQ(panel->backgroundThumbnail(), before);
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{20, 20}));
  show((resources.path() / "wide.png").c_str());
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{59, 29})) << "a path with a folder";
}

TEST_F(LayerPanelTest, BackgroundCellTouchOpensTheBackgroundPanel) {
  LayerPanel* panel = make(&view);
  tooltest::BusRecorder bus{"notificationBackgroundPanelOpen"};
  EXPECT_TRUE(claims(panel, 100, 40));
  EXPECT_EQ(bus.lines().size(), 1u);
  EXPECT_TRUE(claims(panel, 150, 100));
  EXPECT_EQ(bus.lines().size(), 1u);
  EXPECT_FALSE(claims(panel, 300, 100)) << "outside the panel";
}

TEST_F(LayerPanelTest, ClearAsksTheControllerAndWithoutADocumentViewNothingHappens) {
  LayerPanel* panel = make(nullptr);
  panel->addButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  panel->deleteButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_FALSE(panel->justAdded());
  EXPECT_FLOAT_EQ(reloadFrom(panel, -20), 200) << "no rows";
  panel->clearButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_EQ(host.linesStartingWith("postClearLayer").size(), 1u);
}

TEST_F(LayerPanelTest, WheelScrollsThreePointsANotchWithinTheList) {
  view.layerCount = 10;
  LayerPanel* panel = make(&view);
  panel->table()->reloadData();
  const float low = panel->table()->minContainerOffset().y, high = panel->table()->maxContainerOffset().y;
  panel->table()->setContentOffset({0, low + 10}, false);
  panel->scrollByWheel(5, 2);
  EXPECT_FLOAT_EQ(panel->table()->contentOffset().y, low + 4);
  panel->scrollByWheel(0, 5);
  EXPECT_FLOAT_EQ(panel->table()->contentOffset().y, low);
  panel->scrollByWheel(0, -1000);
  EXPECT_FLOAT_EQ(panel->table()->contentOffset().y, high);
}

}  // namespace
