// The layer panel: list offsets after reloads, the background thumbnail (the bundle's pictures
// decoded in the program), its touches and buttons.

#include <chrono>
#include <fstream>
#include <thread>

#include "BusRecorder.h"
#include "ImageDecoder.h"
#include "ImageEncoder.h"
#include "ListPanels.h"
#include "NotificationCenter.h"
#include "PictureLoader.h"
#include "String.h"
#include "TempDir.h"
#include "Texture2D.h"
#include "TimeLimits.h"
#include "ToolsFixture.h"
#include "Touch.h"

namespace {

using tools::LayerPanel;

class LayerPanelTest : public tooltest::ToolsFixture<800, 600> {
 protected:
  // Wires a panel into root whose rows come from the fake view's layer count.
  LayerPanel* make(tooltest::FakeDrawView* v) { return tooltest::makeLayerPanel(root, v, rows); }
  // Places the table at y with no animation and posts the reload notification. It returns the
  // offset the panel settled on after handling that notification.
  float reloadFrom(LayerPanel* panel, float y) {
    panel->table()->setContentOffset({0, y}, false);
    scene::NotificationCenter::shared().post("notificationTableViewReload");
    return panel->table()->contentOffset().y;
  }
  bool claims(LayerPanel* panel, float x, float y) {
    // The touch's first point has y flipped against the window height of 600, and the second point
    // keeps y as given.
    scene::Touch touch(1, {x, 600 - y}, {x, y});
    return panel->touchBegan(&touch);
  }
  // Returns a zero size when there is no sprite or no texture, otherwise the texture's pixel size.
  scene::Size thumbnailSize(LayerPanel* panel) {
    scene::Sprite* s = panel->backgroundThumbnail();
    return s && s->texture() ? scene::Size{float(s->texture()->pixelsWide()), float(s->texture()->pixelsHigh())}
                             : scene::Size{};
  }
  // Frames until the thumbnail has the size, or a hang's limit passes: a picture from outside the
  // program comes with a later frame.
  scene::Size thumbnailAfterFrames(LayerPanel* panel, scene::Size size) {
    // The deadline keeps a failed load from hanging the test. The 5 ms sleep gives the background
    // decode time between frames, and the last size is returned so a mismatch shows in the EXPECT.
    const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
    while (thumbnailSize(panel) != size && std::chrono::steady_clock::now() < deadline) {
      tool.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return thumbnailSize(panel);
  }
  tooltest::FakeDrawView view;
  tooltest::LayerRows rows{view};
};

TEST_F(LayerPanelTest, ReloadKeepsTheRowsInTheView) {
  LayerPanel* panel = make(&view);
  ASSERT_FLOAT_EQ(panel->table()->viewSize().height, 200);
  view.layerCount = 3;
  // Rows are 50 high, as the one-row moves below show. Three rows fill 150 of the 200 view, and
  // offset 50 puts them at its top.
  EXPECT_FLOAT_EQ(reloadFrom(panel, 0), 50);
  view.layerCount = 10;
  // Ten rows make 500, so offsets are clamped between -300 and 0: 20 becomes 0 and -400 becomes
  // -300.
  EXPECT_FLOAT_EQ(reloadFrom(panel, 20), 0);
  EXPECT_FLOAT_EQ(reloadFrom(panel, -250), -250);
  EXPECT_FLOAT_EQ(reloadFrom(panel, -300), -300);
  EXPECT_FLOAT_EQ(reloadFrom(panel, -400), -300);

  panel->addButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_EQ(view.calls.back(), "addLayer");
  // An addition moves the next reload one 50 row lower, and only that one reload. The AddLayer
  // notification has the same effect.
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
  // Each picture keeps its shape. 1000×500 scaled by 59/1000 gives 59×29.5, truncated to 29;
  // 40×1000 scaled by 38/1000 gives 1.52×38, truncated to 1.
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{59, 29}));
  show("tall.png");
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{1, 38}));
  // The decode counter for this thread is unchanged, so neither bundle picture was decoded here.
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), decodes) << "the bundle's pictures went to the decoder helper";
  show("null");
  // A link out of this root to the built interface pictures: here, a picture from outside.
  EXPECT_EQ(thumbnailAfterFrames(panel, {20, 20}), (scene::Size{20, 20})) << "cipanel_content.png";
  scene::Sprite* before = panel->backgroundThumbnail();
  show("junk.png");
  show("../etc/passwd");
  show((resources.path() / "missing.png").c_str());
  // An unreadable file, a name that climbs out of the resource root and a missing absolute path
  // each leave the previous sprite and its size in place.
  EXPECT_EQ(panel->backgroundThumbnail(), before);
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{20, 20}));
  // An absolute path that leads into the resource folder is accepted.
  show((resources.path() / "wide.png").c_str());
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{59, 29})) << "a path with a folder";
}

// A picture from outside the program is decoded once, off the window's thread; its thumbnail comes
// with a later frame.
TEST_F(LayerPanelTest, AnOutsidePictureIsDecodedOnceOffTheWindowsThread) {
  // A folder outside the resources, so the picture counts as one from outside the program.
  test::TempDir outside;
  const auto write = [&](const char* name, int width, int height) {
    const std::string path = (outside / name).string();
    // Every byte is 0xff, four per pixel.
    imageio::Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0xff)};
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(imageio::encodeImage(image, "png", png));
    // The temporary stream writes the bytes and closes at the end of the statement, before the
    // panel reads the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return path;
  };
  const std::string wide = write("wide.png", 1000, 500);
  LayerPanel* panel = make(&view);
  const auto show = [&](const std::string& name) { panel->setBackgroundCell(scene::String::create(name)); };
  const std::uint64_t here = imageio::detail::decodesOnThisThread();
  const std::uint64_t all = imageio::detail::decodesInProcess();
  show(wide);
  EXPECT_EQ(thumbnailAfterFrames(panel, {59, 29}), (scene::Size{59, 29}));
  EXPECT_EQ(imageio::detail::decodesOnThisThread(), here) << "the window's thread decoded the picture";
  // Exactly one decode across the process, and none on this thread.
  EXPECT_EQ(imageio::detail::decodesInProcess() - all, 1u);

  // A name that cannot be read, after one whose picture is on its way: that picture never shows.
  const std::string tall = write("tall.png", 40, 1000);
  show(tall);
  // The unreadable name replaces the pending request for tall.png, so tall's result must be
  // dropped when it arrives.
  show((outside / "missing.png").string());
  // Waiting on the same path and size ensures the decode has finished before any frames run, so
  // the check after 0.2 s is not racing the decode.
  imageio::PictureLoader witness;  // shares the panel's decode while the panel still wants it
  std::shared_ptr<const imageio::FittedPicture> picture;
  witness.request(tall, 2048);
  ASSERT_TRUE(witness.wait(picture));
  tool.run(0.2);
  EXPECT_EQ(thumbnailSize(panel), (scene::Size{59, 29}));
}

TEST_F(LayerPanelTest, BackgroundCellTouchOpensTheBackgroundPanel) {
  LayerPanel* panel = make(&view);
  // Records each post of the open notification.
  tooltest::BusRecorder bus{"notificationBackgroundPanelOpen"};
  EXPECT_TRUE(claims(panel, 100, 40));
  EXPECT_EQ(bus.lines().size(), 1u);
  // A touch elsewhere on the panel is still claimed but posts nothing more.
  EXPECT_TRUE(claims(panel, 150, 100));
  EXPECT_EQ(bus.lines().size(), 1u);
  EXPECT_FALSE(claims(panel, 300, 100)) << "outside the panel";
}

TEST_F(LayerPanelTest, ClearAsksTheControllerAndWithoutADocumentViewNothingHappens) {
  // With no document view, add and delete send nothing and set no pending addition.
  LayerPanel* panel = make(nullptr);
  panel->addButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  panel->deleteButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  EXPECT_FALSE(panel->justAdded());
  // With no rows, the reload puts the offset at the view's height of 200.
  EXPECT_FLOAT_EQ(reloadFrom(panel, -20), 200) << "no rows";
  panel->clearButton()->sendActionsForControlEvents(scene::Control::kEventTouchUpInside);
  // Clear goes to the host rather than to the document view.
  EXPECT_EQ(host.linesStartingWith("postClearLayer").size(), 1u);
}

TEST_F(LayerPanelTest, WheelScrollsThreePointsANotchWithinTheList) {
  view.layerCount = 10;
  LayerPanel* panel = make(&view);
  panel->table()->reloadData();
  const float low = panel->table()->minContainerOffset().y, high = panel->table()->maxContainerOffset().y;
  panel->table()->setContentOffset({0, low + 10}, false);
  // The second argument counts notches, so 2 notches × 3 = 6, taking low + 10 to low + 4.
  panel->scrollByWheel(5, 2);
  EXPECT_FLOAT_EQ(panel->table()->contentOffset().y, low + 4);
  panel->scrollByWheel(0, 5);
  // Five notches would be 15, so the offset stops at low; -1000 notches likewise stops at high.
  EXPECT_FLOAT_EQ(panel->table()->contentOffset().y, low);
  panel->scrollByWheel(0, -1000);
  EXPECT_FLOAT_EQ(panel->table()->contentOffset().y, high);
}

}  // namespace
