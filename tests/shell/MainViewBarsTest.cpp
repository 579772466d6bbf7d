// The main view with every bar a test builder makes, on a real document: one bar at a time, the
// brush applied with its state, the favourite-brush selector's slide, the wheel's zoom and the
// filter list.

#include <filesystem>
#include <fstream>

#include "AddBrushPanel.h"
#include "BrushValueList.h"
#include "BrushesBar.h"
#include "Dictionary.h"
#include "EraserBar.h"
#include "Float.h"
#include "ImageFiltersBar.h"
#include "ImageFiltersNamePanel.h"
#include "LayerPosBar.h"
#include "NotificationCenter.h"
#include "RefPtr.h"
#include "TempDir.h"
#include "ToolShellFixture.h"
#include "TransformBar.h"
#include "ZoomBar.h"

namespace {

scene::NotificationCenter& bus() { return scene::NotificationCenter::shared(); }

// The six tags the builder's bars take, as the chain in the first test maps them: 201 brushes, 202
// zoom, 204 eraser, 206 image filters, 207 transform and 208 layer position.
constexpr int kBarTags[] = {201, 202, 204, 206, 207, 208};

// Gives a bar the strip's frame, 1200 by 50 at (0, 750); the eraser test expects exactly these
// four numbers in the tracking area the window is told of.
template <class Bar>
Bar* placed(Bar* bar) {
  bar->setContentSize({1200, 50});
  bar->setPosition(scene::Point{0, 750});
  return bar;
}

// Handed to the fixture as its tool builder; the bars are only given to the main view here, and
// the first test expects none of them among its children until showPropertyBar(true).
void buildBars(MainView& main) {
  main.setBrushesBar(placed(tools::BrushesBar::create()));
  main.setZoomBar(placed(tools::ZoomBar::create()));
  main.setEraserBar(placed(tools::EraserBar::create()));
  main.setImageFiltersBar(placed(tools::ImageFiltersBar::create()));
  main.setTransformBar(placed(tools::TransformBar::create()));
  main.setLayerPosBar(placed(tools::LayerPosBar::create()));
  tools::ImageFiltersNamePanel* list = tools::ImageFiltersNamePanel::create();
  list->setContentSize({240, 300});
  list->setPosition(scene::Point{230, 440});
  main.setImageFiltersNamePanel(list);
}

// Each test gets its own favourites file. SetUp writes pen_1 then brush_1 and sets
// host.favouritePath before the base SetUp, so the path is in place when the shell is set up and
// the brushes bar lists those two.
class MainViewBars : public tooltest::ToolShellTest {
 protected:
  void SetUp() override {
    favourites = folder.path() / "favourites.txt";
    writeFavourites("pen_1 brush_1\n");
    host.favouritePath = favourites.string();
    ToolShellTest::SetUp();
  }
  MainView::ToolBuilder builder() override { return buildBars; }
  void writeFavourites(const char* text) { std::ofstream(favourites) << text; }
  // Checks all eight tags from 201 to 208, including 203 and 205, which no bar here takes, so a
  // stray child on those would show too. Tags come out in ascending order, which the vector
  // comparisons rely on.
  std::vector<int> barsShown() const {
    std::vector<int> tags;
    for (int tag : {201, 202, 203, 204, 205, 206, 207, 208})
      if (main->childByTag(tag)) tags.push_back(tag);
    return tags;
  }
  // One tool step per frame; the slide expectations count frames, e.g. 15 steps carry the selector
  // from y 800 to 270.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) tool.step();
  }

  test::TempDir folder;
  std::filesystem::path favourites;
};

// Appear posts do nothing while the property bars are hidden. Once the bars are shown, each post
// leaves exactly its own bar at z order 1, taking down the one before it.
TEST_F(MainViewBars, EachAppearNameLeavesOnlyItsBar) {
  struct Case {
    const char* notification;
    int tag;
  };
  const Case cases[] = {{"notificationBarBrushAppear", 201},     {"notificationBarZoomAppear", 202},
                        {"notificationBarEraserAppear", 204},    {"notificationBarImageAppear", 206},
                        {"notificationBarTransformAppear", 207}, {"notificationBarLayerPosAppear", 208}};
  bus().post("notificationBarZoomAppear");
  EXPECT_TRUE(barsShown().empty()) << "nothing while the bars are hidden";
  main->showPropertyBar(true);
  for (const Case& c : cases) {
    bus().post(c.notification);
    EXPECT_EQ(barsShown(), std::vector<int>{c.tag}) << c.notification;
    ASSERT_NE(main->childByTag(c.tag), nullptr);
    EXPECT_EQ(main->childByTag(c.tag)->zOrder(), 1) << c.notification;
    // The transform bar is visible only while it is the one shown; the next case, the layer
    // position bar, hides it.
    if (c.tag == 207) EXPECT_TRUE(main->transformBar()->isVisible());
  }
  EXPECT_FALSE(main->transformBar()->isVisible()) << "hidden when the next bar took its place";

  // All at once, as a bar strip gone wrong would leave them: every one comes down and survives.
  for (int tag : kBarTags)
    if (!main->childByTag(tag)) main->addChild(tag == 201 ? static_cast<scene::Node*>(main->brushesBar())
                                                : tag == 202 ? static_cast<scene::Node*>(main->zoomBar())
                                                : tag == 204 ? static_cast<scene::Node*>(main->eraserBar())
                                                : tag == 206 ? static_cast<scene::Node*>(main->imageFiltersBar())
                                                : tag == 207 ? static_cast<scene::Node*>(main->transformBar())
                                                             : static_cast<scene::Node*>(main->layerPosBar()),
                                                1);
  // The chain above adds back, at z order 1, each bar the last case took down, so all six are
  // children before hidePropertyBars.
  ASSERT_EQ(barsShown().size(), 6u);
  main->hidePropertyBars();
  EXPECT_TRUE(barsShown().empty());
  EXPECT_FALSE(main->transformBar()->isVisible());
  // The zoom bar keeps its children after leaving, so leaving removes it from the main view
  // without tearing the bar apart.
  EXPECT_EQ(main->zoomBar()->children().empty(), false) << "taken down without clean-up";
}

// A stand-in bar that notes when it leaves the main view.
class LeavingNode : public scene::Node {
 public:
  // Keeps a reference to the test's vector, which outlives every node because hidePropertyBars
  // runs in the same scope. The tag is pushed before the base onExit, so the vector follows the
  // order in which the main view removes its children.
  explicit LeavingNode(std::vector<int>& left) : m_left(left) {}
  void onExit() override {
    m_left.push_back(tag());
    scene::Node::onExit();
  }

 private:
  std::vector<int>& m_left;
};

TEST_F(MainViewBars, BarsComeDownInTheirOrderWhicheverBarTheyAre) {
  std::vector<int> left;
  for (int tag : {201, 202, 203, 204, 205, 206, 207, 208}) {
    // Each node is added at z order 1 under one tag from 201 to 208 in turn, 203 and 205 included,
    // so the removal order checked below depends on tags, not on which bar holds them.
    scene::RefPtr<LeavingNode> bar(new LeavingNode(left));
    bar->release();
    main->addChild(bar.get(), 1, tag);
  }
  main->hidePropertyBars();
  EXPECT_EQ(left, (std::vector<int>{208, 207, 201, 202, 203, 204, 205, 206}));
  EXPECT_TRUE(barsShown().empty());
}

// With the bars hidden, the eraser state is still taken and the window hears only setSketoraState.
// Showing the bars then adds the eraser bar and a second post, its tracking area.
TEST_F(MainViewBars, EraserWithBarsHiddenThenShown) {
  tooltest::WindowRecorder window{"setSketoraState", "addMouseTrackingArea"};
  bus().post("notificationStateEraser");
  EXPECT_EQ(view->getState(), DrawView::kSketoraStateEraser);
  ASSERT_EQ(window.names(), std::vector<std::string>{"setSketoraState"});
  EXPECT_EQ(window.posts[0].second.toString().toStdString(), "kSketoraStateEraser");
  EXPECT_TRUE(barsShown().empty());

  main->showPropertyBar(true);
  EXPECT_EQ(barsShown(), std::vector<int>{204});
  // The second post's map names the area PropertyBar and carries the frame placed() gave: x 0, y
  // 750, width 1200, height 50.
  ASSERT_EQ(window.posts.size(), 2u);
  const QVariantMap area = window.posts[1].second.toMap();
  EXPECT_EQ(area["key"].toString().toStdString(), "PropertyBar");
  EXPECT_EQ(area["x"].toDouble(), 0);
  EXPECT_EQ(area["y"].toDouble(), 750);
  EXPECT_EQ(area["width"].toDouble(), 1200);
  EXPECT_EQ(area["height"].toDouble(), 50);
  main->showPropertyBar(false);
  EXPECT_TRUE(barsShown().empty());
}

// pen_1 is first in the favourites file, so the draw state takes it: its values are absent before
// the post and loaded after, and the document view's brush handle changes.
TEST_F(MainViewBars, DrawStateSelectsTheBrushBarsBrush) {
  ASSERT_EQ(main->brushesBar()->favourites(), (std::vector<std::string>{"pen_1", "brush_1"}));
  const CR_HBRUSH before = view->brush();
  EXPECT_FALSE(tools::hasBrushValues(tools::getBrushValueList(), "pen_1"));
  bus().post("notificationStateDraw");
  EXPECT_EQ(view->getState(), DrawView::kSketoraStateDraw);
  EXPECT_NE(view->brush(), before);
  EXPECT_TRUE(tools::hasBrushValues(tools::getBrushValueList(), "pen_1")) << "loaded from the package";
}

TEST_F(MainViewBars, ANewImageTakesTheBrushBarsBrush) {
  EXPECT_FALSE(tools::hasBrushValues(tools::getBrushValueList(), "pen_1"));
  main->newImage();
  ASSERT_TRUE(view->hasCanvas());
  EXPECT_TRUE(tools::hasBrushValues(tools::getBrushValueList(), "pen_1"));
}

// The selector is tag 102, 300 by 480, starting at (400, 800) and reaching (400, 270) within 15
// frames. A second open while it slides neither adds a child nor starts another action.
TEST_F(MainViewBars, SelectorSlidesInOnceAndOutOnADocumentTouch) {
  bus().post("notificationActiveAddBrushPanel");
  tools::AddBrushPanel* selector = main->addBrushPanel();
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(main->childByTag(102), selector);
  EXPECT_EQ(selector->contentSize(), (scene::Size{300, 480}));
  EXPECT_EQ(selector->position(), (scene::Point{400, 800}));
  bus().post("notificationActiveAddBrushPanel");
  EXPECT_EQ(main->addBrushPanel(), selector);
  EXPECT_EQ(selector->numberOfRunningActions(), 1u);
  int children = 0;
  for (const auto& child : main->children()) children += child->tag() == 102;
  EXPECT_EQ(children, 1);
  run(15);
  EXPECT_EQ(selector->position(), (scene::Point{400, 270}));

  // Done reloads the bar's favourites.
  writeFavourites("brush_1\n");
  // Done reads the favourites file again, so the bar now lists brush_1 alone.
  main->panelDone(selector);
  EXPECT_EQ(main->brushesBar()->favourites(), std::vector<std::string>{"brush_1"});

  // A touch on the document starts the slide out; the selector stays a child until that slide
  // ends.
  touches.tap(100, 300);
  EXPECT_EQ(main->childByTag(102), selector) << "sliding out";
  run(4);
  touches.tap(100, 300);
  EXPECT_EQ(selector->numberOfRunningActions(), 1u) << "one slide, one hide";
  run(4);
  // Eight frames after the first touch it has moved back up from 270. After 20 frames in all it is
  // gone and sits at its starting point again.
  EXPECT_GT(selector->position().y, 270);
  run(12);
  EXPECT_EQ(main->childByTag(102), nullptr);
  EXPECT_EQ(selector->position(), (scene::Point{400, 800}));

  bus().post("notificationActiveAddBrushPanel");
  EXPECT_EQ(main->addBrushPanel(), selector) << "made once";
  EXPECT_EQ(main->childByTag(102), selector);
  run(15);
  // Its close button slides it out as well.
  selector->close();
  run(16);
  EXPECT_EQ(main->childByTag(102), nullptr);
}

// A wheel of 2 away from any panel goes to the zoom: the slider ends at 1.02, shown as 102% and
// posted as 102, the value times 100 in both.
TEST_F(MainViewBars, WheelOverNoPanelZooms) {
  tooltest::BusRecorder zoom{"notificationZoomValue"};
  scene::Dictionary* info = scene::Dictionary::create();
  info->set("MousePositionX", scene::Float::create(300));
  info->set("MousePositionY", scene::Float::create(300));
  info->set("WheelDeltaX", scene::Float::create(0));
  info->set("WheelDeltaY", scene::Float::create(2));
  bus().post("notificationScrollWheel", info);
  EXPECT_FLOAT_EQ(main->zoomBar()->getSliderValue(), 1.02f);
  EXPECT_EQ(main->zoomBar()->zoomLabel()->string(), "102%");
  EXPECT_EQ(zoom.lines(), std::vector<std::string>{"notificationZoomValue 102"});
}

// Two opens leave one child under 108 at z order 1; a touch on the document removes it, and a
// further open adds it back.
TEST_F(MainViewBars, FilterListOpensOnceAndADocumentTouchHidesIt) {
  bus().post("notificationOpenImageFiltersPanel");
  bus().post("notificationOpenImageFiltersPanel");
  int lists = 0;
  for (const auto& child : main->children()) lists += child->tag() == 108;
  EXPECT_EQ(lists, 1);
  ASSERT_EQ(main->childByTag(108), main->imageFiltersNamePanel());
  EXPECT_EQ(main->childByTag(108)->zOrder(), 1);
  touches.tap(100, 300);
  EXPECT_EQ(main->childByTag(108), nullptr);
  bus().post("notificationOpenImageFiltersPanel");
  EXPECT_NE(main->childByTag(108), nullptr) << "and opens again";
}

TEST_F(MainViewBars, BarsReachTheDocumentViewAndItsNotifications) {
  main->showPropertyBar(true);
  bus().post("notificationBarImageAppear");
  // The document view posts the active layer's filter; the bar rebuilds from it.
  view->selectImageFilter("MonoChrome");
  EXPECT_EQ(main->imageFiltersBar()->filterNameLabel()->string(), "MonoChrome");
  ASSERT_NE(main->imageFiltersBar()->paramColorButton(1), nullptr);
  // notificationSetZoomBar overrides the slider value set by hand to 2.0: the label then reads
  // 100%, not 200%.
  main->zoomBar()->setSliderValue(2.0f);
  bus().post("notificationSetZoomBar");
  EXPECT_EQ(main->zoomBar()->zoomLabel()->string(), "100%");
}

}  // namespace
