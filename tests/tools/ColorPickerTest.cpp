/*
 * Tests for the colour wheel picker and the colour item, driven by taps in a scene window. The
 * wheel turns a touch into hue and saturation, and the value slider sets brightness. Each change
 * is reported to a delegate. The tests check the wheel's geometry, the rim colours, touches
 * outside the wheel, the double report from setColorRGB, greys, an exact round trip of all 256³
 * colours, and that layouts add no children. The item tests cover which colours an item accepts
 * and the notification a tap posts.
 */
#include <cmath>
#include <vector>

#include "BusRecorder.h"
#include "CIColorItem.h"
#include "CIColorPicker.h"
#include "RefPtr.h"
#include "ToolsFixture.h"

namespace {

struct Colour {
  int r, g, b;
};

// Keeps every delegate report in order so tests can count them.
struct Heard : tools::CIColorPickerDelegate {
  std::vector<Colour> colours;
  void colorPickerValueChanged(int r, int g, int b) override { colours.push_back({r, g, b}); }
};

class ToolsColorPicker : public tooltest::ToolsFixture<> {
 protected:
  // 235 × 200 at the origin: the wheel's centre (100, 100), radius 90.
  void SetUp() override {
    // adopt gives the newly created picker to the RefPtr, which holds it for the rest of the test.
    picker = scene::RefPtr<tools::CIColorPicker>::adopt(tools::CIColorPicker::create());
    picker->setContentSize({235, 200});
    root->addChild(picker.get());
    picker->setDelegate(&heard);
  }
  scene::RefPtr<tools::CIColorPicker> picker;
  Heard heard;
};

TEST_F(ToolsColorPicker, WheelLaysOutAroundItsCentre) {
  EXPECT_EQ(picker->wheel()->position(), (scene::Point{100, 100}));
  EXPECT_FLOAT_EQ(picker->wheel()->boundingBox().size.width, 180);
}

TEST_F(ToolsColorPicker, WheelTouchesPickHueAndSaturation) {
  // Value 1 gives full brightness, so each rim point maps to a pure hue.
  picker->valueSlider()->setValue(1);
  const struct {
    scene::Point at;
    double hue;
    Colour colour;
  } cases[] = {{{190, 100}, 0, {255, 0, 0}},
               {{100, 190}, 90, {127, 255, 0}},
               {{10, 100}, 180, {0, 255, 255}},
               {{100, 10}, 270, {127, 0, 255}}};
  // Each case taps the rim, 90 from the centre (100, 100). At hue 90, (100, 190), red is halfway
  // down its 60 to 120 ramp, so it is 255 / 2 ≈ 127.
  for (const auto& c : cases) {
    heard.colours.clear();
    touches.tap(c.at.x, c.at.y);
    EXPECT_NEAR(picker->hue(), c.hue, 1e-6) << c.at.x << ", " << c.at.y;
    EXPECT_DOUBLE_EQ(picker->saturation(), 1) << "on the rim";
    ASSERT_EQ(heard.colours.size(), 1u);
    EXPECT_NEAR(heard.colours[0].r, c.colour.r, 1);
    EXPECT_NEAR(heard.colours[0].g, c.colour.g, 1);
    EXPECT_NEAR(heard.colours[0].b, c.colour.b, 1);
    EXPECT_EQ(picker->marker()->position(), c.at);
  }
}

TEST_F(ToolsColorPicker, OutsideTheWheelIsDeclinedAndTheCentreIsWhite) {
  picker->valueSlider()->setValue(1);
  heard.colours.clear();
  // (191, 100) is 91 from the centre, one past the radius, so nothing is reported. The centre has
  // saturation 0 and gives white, 3 x 255.
  touches.tap(191, 100);
  EXPECT_TRUE(heard.colours.empty());
  touches.tap(100, 100);
  ASSERT_EQ(heard.colours.size(), 1u);
  EXPECT_EQ(heard.colours[0].r + heard.colours[0].g + heard.colours[0].b, 3 * 255);
}

TEST_F(ToolsColorPicker, DragOffTheWheelFreezesTheColour) {
  picker->valueSlider()->setValue(1);
  touches.press(150, 100);
  heard.colours.clear();
  // At 230 the drag is 130 from the centre, outside the wheel. Nothing is reported and the marker
  // stays at the last point inside. Coming back in reports again.
  touches.move(230, 100);
  EXPECT_TRUE(heard.colours.empty());
  EXPECT_EQ(picker->marker()->position(), (scene::Point{150, 100}));
  touches.move(100, 150);
  EXPECT_EQ(heard.colours.size(), 1u);
  touches.release(100, 150);
}

TEST_F(ToolsColorPicker, SetColourReportsItTwiceExactly) {
  heard.colours.clear();
  picker->setColorRGB(200, 100, 50);
  ASSERT_EQ(heard.colours.size(), 2u);
  for (const Colour& c : heard.colours) {
    EXPECT_EQ(c.r, 200);
    EXPECT_EQ(c.g, 100);
    EXPECT_EQ(c.b, 50);
  }
  // The slider takes the largest channel as the value: 200 / 255.
  EXPECT_FLOAT_EQ(picker->valueSlider()->getValue(), 200 / 255.0f);
}

TEST_F(ToolsColorPicker, GreysSitOnTheCentreAndBlackThenValueGivesGrey) {
  picker->setColorRGB(90, 90, 90);
  EXPECT_EQ(picker->marker()->position(), (scene::Point{100, 100}));
  EXPECT_EQ(heard.colours.back().r, 90);
  picker->setColorRGB(0, 0, 0);
  EXPECT_EQ(heard.colours.back().g, 0);
  EXPECT_FLOAT_EQ(picker->valueSlider()->getValue(), 0);
  heard.colours.clear();
  // Black sits at the centre, so saturation stays 0. Value 0.5 then gives grey 0.5 x 255 = 127.5,
  // reported as 127.
  picker->valueSlider()->setValue(0.5f);
  ASSERT_EQ(heard.colours.size(), 1u);
  EXPECT_EQ(heard.colours[0].r, 127);
  EXPECT_EQ(heard.colours[0].g, 127);
  EXPECT_EQ(heard.colours[0].b, 127);
}

TEST_F(ToolsColorPicker, EveryColourComesBackUnchanged) {
  // Dropping the delegate stops the 16,777,216 round trips from filling the report list. int()
  // truncates, so a result even slightly below the exact channel counts as wrong.
  picker->setDelegate(nullptr);
  long wrong = 0;
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        picker->setColorRGB(float(r), float(g), float(b));
        float R, G, B;
        picker->getColorRGB(&R, &G, &B);
        wrong += int(R) != r || int(G) != g || int(B) != b;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ToolsColorPicker, RepeatedLayoutsDoNotPileUpPictures) {
  const std::size_t children = picker->children().size();
  picker->setContentSize({235, 200});
  picker->setContentSize({300, 250});
  EXPECT_EQ(picker->children().size(), children);
}

TEST_F(ToolsColorPicker, ItemTakesColoursOnlyWhileActiveAndPostsOnTouch) {
  tools::CIColorItem* item = tools::CIColorItem::create();
  item->setContentSize({30, 30});
  item->setPosition(scene::Point{300, 300});
  root->addChild(item);
  // An inactive item ignores setItemColor and still reads back 255 in each channel. An active item
  // takes the colour and shows a black frame.
  item->setItemColor(10, 20, 30);
  int r = 0, g = 0, b = 0;
  item->getItemColor(&r, &g, &b);
  EXPECT_EQ(r + g + b, 3 * 255);
  item->setActive(true);
  EXPECT_EQ(item->frame()->color(), (scene::Color3B{0, 0, 0}));
  item->setItemColor(10, 20, 30);
  item->setActive(false);
  item->setItemColor(1, 2, 3);
  item->getItemColor(&r, &g, &b);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(b, 30);
  tooltest::BusRecorder bus{"notificationColorItemActive"};
  // Two taps inside the item post the activation notification only once.
  touches.tap(330, 330);
  touches.tap(331, 330);
  EXPECT_EQ(bus.lines(), std::vector<std::string>{"notificationColorItemActive object"});
}

}  // namespace
