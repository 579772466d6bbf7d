// The zoom bar: its steps, the slider's percentage in float, the reset, and its layout.

#include "BusRecorder.h"
#include "NotificationCenter.h"
#include "ToolsFixture.h"
#include "ZoomBar.h"

namespace {

using tools::ZoomBar;

class ZoomBarTest : public tooltest::ToolsFixture<1200, 600> {
 protected:
  void SetUp() override {
    bar = ZoomBar::create();
    root->addChild(bar);
    bar->setContentSize({1200, 50});
  }
  // Taps at the button's position, once per repetition.
  void press(scene::ControlButton* button, int times) {
    for (int i = 0; i < times; ++i) touches.tap(button->position().x, button->position().y);
  }
  std::vector<std::string> posted(std::initializer_list<int> values) {
    std::vector<std::string> lines;
    for (int v : values) lines.push_back("notificationZoomValue " + std::to_string(v));
    return lines;
  }
  ZoomBar* bar = nullptr;
  // Built with the fixture, before SetUp, so any post made while laying out in SetUp would be
  // recorded too.
  tooltest::BusRecorder bus{"notificationZoomValue"};
};

TEST_F(ZoomBarTest, ButtonsStepThroughTheZoomsPostingEachTwice) {
  press(bar->zoomInButton(), 5);
  // The steps run 100→150→200→300→400, posting each value twice per tap; the fifth tap at 400
  // posts nothing.
  EXPECT_EQ(bus.lines(), posted({150, 150, 200, 200, 300, 300, 400, 400})) << "nothing past 400";
  EXPECT_EQ(bar->zoomLabel()->string(), "400%");
  EXPECT_FLOAT_EQ(bar->getSliderValue(), 4.0f);

  // The reset's own post is cleared away; going down runs 100→80→50→20, and the fourth tap posts
  // nothing.
  bar->resetZoom();
  bus.clear();
  press(bar->zoomOutButton(), 4);
  EXPECT_EQ(bus.lines(), posted({80, 80, 50, 50, 20, 20})) << "nothing below 20";
  EXPECT_EQ(bar->zoomLabel()->string(), "20%");
}

TEST_F(ZoomBarTest, StepsFromASliderValueBetweenThem) {
  // 1.2 lies between steps; zoomIn goes to the next step above it (150) and zoomOut to the next
  // below (100).
  bar->setSliderValue(1.2f);
  EXPECT_EQ(bar->zoom(), 120);
  bar->zoomIn();
  EXPECT_EQ(bar->zoom(), 150);
  bar->setSliderValue(1.2f);
  bar->zoomOut();
  EXPECT_EQ(bar->zoom(), 100);

  bus.clear();
  // Setting the slider posts its value once, not twice like a button tap.
  bar->setSliderValue(0.5f);
  EXPECT_EQ(bar->zoomLabel()->string(), "50%");
  EXPECT_EQ(bus.lines(), posted({50}));
  // The product is taken in float: a double would make 101 of 1.02f.
  bar->setSliderValue(1.02f);
  EXPECT_EQ(bar->zoomLabel()->string(), "102%");
}

TEST_F(ZoomBarTest, ResetShowsAndPostsOneHundred) {
  scene::NotificationCenter& center = scene::NotificationCenter::shared();
  // Registered just for this one post and removed straight after it.
  center.addObserver(bar, &ZoomBar::resetZoom, "notificationSetZoomBar");
  bar->setSliderValue(2.5f);
  bus.clear();
  center.post("notificationSetZoomBar");
  center.removeObserver(bar, "notificationSetZoomBar");
  EXPECT_EQ(bar->zoomLabel()->string(), "100%");
  EXPECT_FLOAT_EQ(bar->getSliderValue(), 1.0f);
  EXPECT_EQ(bus.lines(), posted({100}));
}

TEST_F(ZoomBarTest, NextStepAboveOrBelow) {
  struct Case {
    int percent;
    bool up;
    int next;
  };
  // At an end the step stays (400 up, 20 down), and a value outside the range moves to the nearer
  // end (10 up gives 20, 500 down gives 400).
  for (const Case& c : {Case{100, true, 150}, Case{120, true, 150}, Case{400, true, 400}, Case{10, true, 20},
                        Case{100, false, 80}, Case{120, false, 100}, Case{20, false, 20}, Case{500, false, 400}}) {
    EXPECT_EQ(ZoomBar::nextZoomStep(c.percent, c.up), c.next) << c.percent << (c.up ? " up" : " down");
  }
}

TEST_F(ZoomBarTest, LayoutPlacesOnceMadeControls) {
  // Buttons 26 wide, separator after them, the 120-wide track, then the label.
  EXPECT_EQ(bar->zoomOutButton()->position(), (scene::Point{96, 26}));
  // The two buttons stand 26 apart, their width.
  EXPECT_EQ(bar->zoomInButton()->position(), (scene::Point{122, 26}));
  EXPECT_EQ(bar->zoomSlider()->position(), (scene::Point{228, 26}));
  EXPECT_EQ(bar->zoomLabel()->position(), (scene::Point{298, 26}));
  const std::size_t children = bar->children().size();
  // Laying out a second time moves the controls already made: x stays and y follows the height, 26
  // at 50, 21 at 40.
  bar->setContentSize({1000, 40});
  EXPECT_EQ(bar->children().size(), children);
  EXPECT_EQ(bar->zoomInButton()->position(), (scene::Point{122, 21}));
  EXPECT_TRUE(bus.lines().empty()) << "laying out posts nothing";
}

}  // namespace
