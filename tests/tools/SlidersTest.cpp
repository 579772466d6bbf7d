/*
 * Drives CIControlSlider and CCMyControlSlider with window touches and setters, and checks the
 * value, the selection and the events reported to an EventLog target. The upright fixture slider
 * maps touch height above its bottom at y 250 onto the range, so an offset of 25 on the 100-high
 * track reads 0.25. Drags clamp to the ends and to the allowed range, and touches up to half the
 * thumb's height (5) below the box still count. The horizontal slider's cases differ only in the
 * last event reported on release.
 */
#include <functional>
#include <string>
#include <vector>

#include "CCMyControlSlider.h"
#include "CIControlSlider.h"
#include "TestPictures.h"
#include "ToolsFixture.h"

namespace {

using Events = std::vector<unsigned>;

// Target for addTarget; keeps every event value in arrival order.
struct EventLog {
  Events events;
  void onEvent(scene::Ref*, unsigned event) { events.push_back(event); }
};

class ToolsSliders : public tooltest::ToolsFixture<> {
 protected:
  // Background 10 × 100, thumb 20 × 10: the slider is 20 × 100, its bottom at window y 250.
  tools::CIControlSlider* upright() {
    auto* s = tools::CIControlSlider::create(tooltest::plainSprite(10, 100), tooltest::plainSprite(10, 100),
                                             tooltest::plainSprite(20, 10));
    s->setPosition(scene::Point{100, 300});
    root->addChild(s);
    // The mask covers each event value these tests expect: 32, 64 and 256.
    s->addTarget(&log, &EventLog::onEvent, 0xffff);
    return s;
  }
  EventLog log;
};

// One touch case: an optional set-up on the fresh slider, press and move offsets above the
// slider's bottom, and the value expected after the move and after release.
struct TouchCase {
  const char* name;
  std::function<void(tools::CIControlSlider*)> setUp;
  float pressY, moveY;
  float value;
};

TEST_F(ToolsSliders, UprightTouchesSetTheValueFromY) {
  const TouchCase cases[] = {
      {"a quarter up", nullptr, 25, 25, 0.25f},
      {"dragged below the bottom", nullptr, 25, -10, 0.0f},
      {"dragged above the top", nullptr, 25, 130, 1.0f},
      {"allowed minimum at the bottom", [](auto* s) { s->setMinimumAllowedValue(0.2f); }, 0, 0, 0.2f},
      {"allowed maximum", [](auto* s) { s->setMaximumAllowedValue(0.6f); }, 90, 90, 0.6f},
      {"a point below the box, within half the thumb", nullptr, -1, -1, 0.0f},
      {"range 10 to 20", [](auto* s) { s->setMaximumValue(20); s->setMinimumValue(10); }, 50, 50, 15.0f},
  };
  // Each case gets a fresh slider and removes it at the end, so an earlier slider cannot take the
  // next case's touches.
  for (const TouchCase& c : cases) {
    tools::CIControlSlider* s = upright();
    if (c.setUp) c.setUp(s);
    log.events.clear();
    // Offsets are measured from the bottom at y 250; the press must select the slider even at −1,
    // inside the 5-point margin.
    touches.press(100, 250 + c.pressY);
    EXPECT_TRUE(s->isSelected()) << c.name;
    touches.move(100, 250 + c.moveY);
    EXPECT_FLOAT_EQ(s->getValue(), c.value) << c.name;
    touches.release(100, 250 + c.moveY);
    // Checked again after release, when the value is read back from where the thumb ended.
    EXPECT_FLOAT_EQ(s->getValue(), c.value) << c.name << ", from the thumb at the end";
    // Three 256 events, one each for press, move and release, and no extra event for the touch-up.
    EXPECT_EQ(log.events, (Events{256, 256, 256})) << c.name << ": began, moved, ended; no touch-up";
    EXPECT_FALSE(s->isSelected()) << c.name;
    s->removeFromParent();
  }
}

TEST_F(ToolsSliders, SetValueIgnoresTheAllowedRange) {
  tools::CIControlSlider* s = upright();
  s->setMinimumAllowedValue(0.2f);
  s->setValue(0.1f);
  // setValue stores 0.1 below the allowed minimum of 0.2, and the thumb sits at 0.1 × 100 = 10 in
  // the slider's space.
  EXPECT_FLOAT_EQ(s->getValue(), 0.1f);
  EXPECT_FLOAT_EQ(s->getThumbSprite()->position().y, 10);
}

TEST_F(ToolsSliders, MinimumAtOrAboveTheMaximumLiftsIt) {
  tools::CIControlSlider* s = upright();
  s->setMinimumValue(5);
  // A minimum of 5 over the default maximum lifts the maximum to 5 + 1 = 6 and the value up to 5.
  EXPECT_FLOAT_EQ(s->getMaximumValue(), 6);
  EXPECT_FLOAT_EQ(s->getValue(), 5);
  s->setMaximumValue(2);
  // A maximum of 2 under the minimum of 5 drops the minimum to 2 − 1 = 1 and the value to 2.
  EXPECT_FLOAT_EQ(s->getMinimumValue(), 1);
  EXPECT_FLOAT_EQ(s->getValue(), 2);
}

TEST_F(ToolsSliders, TouchesFurtherBelowAreDeclined) {
  tools::CIControlSlider* s = upright();
  // Six points below the bottom is past the 5-point half-thumb margin, so the slider declines the
  // touch and reports nothing.
  touches.tap(100, 250 - 6);
  EXPECT_TRUE(log.events.empty());
  s->setEnabled(false);
  // While disabled, the thumb dims to half opacity, and even a tap at the slider's centre is
  // ignored.
  EXPECT_EQ(s->getThumbSprite()->opacity(), 128);
  touches.tap(100, 300);
  EXPECT_TRUE(log.events.empty());
  s->setEnabled(true);
  EXPECT_EQ(s->getThumbSprite()->opacity(), 255);
}

TEST_F(ToolsSliders, HorizontalSliderReportsTheRelease) {
  // Track 100 × 10 from x 100 to 200 at y 300.
  const struct {
    float releaseX, releaseY;
    Events tail;
  } cases[] = {{150, 300, {256, 32}}, {150, 400, {256, 64}}};
  // The release is either on the track or 100 above it; the final event after 256 is 32 on the
  // track and 64 off it.
  for (const auto& c : cases) {
    auto* s = tools::CCMyControlSlider::create(tooltest::plainSprite(100, 10), tooltest::plainSprite(100, 10),
                                               tooltest::plainSprite(10, 20));
    s->setPosition(scene::Point{150, 300});
    root->addChild(s);
    s->addTarget(&log, &EventLog::onEvent, 0xffff);
    log.events.clear();
    touches.press(120, 300);
    touches.move(c.releaseX, c.releaseY);
    touches.release(c.releaseX, c.releaseY);
    ASSERT_GE(log.events.size(), 2u);
    // Only the tail is compared, since the press and the move add events before it.
    EXPECT_EQ(Events(log.events.end() - 2, log.events.end()), c.tail) << c.releaseY;
    s->removeFromParent();
  }
}

}  // namespace
