/*
 * Drives ControlSwitch in a headless scene through setOn, taps and drags, checking its state, its
 * thumb position and the event it sends. It then renders a switch whose mask covers half its width
 * to see which pixels it paints over a white sheet. Textures are built from premultiplied RGBA
 * texels; picture() sets the mask alpha per column.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ControlSwitch.h"
#include "Director.h"
#include "GLView.h"
#include "HeadlessScene.h"
#include "RenderedScene.h"
#include "Scene.h"
#include "Texture2D.h"
#include "TouchDriver.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;
using Events = std::vector<unsigned>;

// A picture of one colour; the mask's alpha is `alpha(x)` per column.
template <class Alpha>
scene::Sprite* picture(int w, int h, Rgba colour, Alpha alpha) {
  std::vector<std::uint8_t> texels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int a = alpha(x);
      // Premultiplied.
      texels.insert(texels.end(), {std::uint8_t(colour[0] * a / 255), std::uint8_t(colour[1] * a / 255),
                                   std::uint8_t(colour[2] * a / 255), std::uint8_t(a)});
    }
  }
  return scene::Sprite::createWithTexture(scene::Texture2D::createWithData(texels, w, h));
}

scene::Sprite* solid(int w, int h, Rgba colour) {
  return picture(w, h, colour, [](int) { return 255; });
}

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

struct EventLog {
  Events events;
  void onEvent(scene::Ref*, unsigned event) { events.push_back(event); }
};

// A 60 × 20 switch with a 20-wide thumb centred at (200, 300): it covers x 170 to 230; the
// thumb's centre is at 180 when off and 220 when on.
class SceneSwitchProgress : public scenetest::HeadlessScene {
 protected:
  scene::ControlSwitch* makeSwitch() {
    auto* s = scene::ControlSwitch::create(solid(60, 20, kRed), solid(60, 20, kRed), solid(60, 20, kGreen),
                                           solid(20, 20, kBlue));
    s->setPosition(scene::Point{200, 300});
    // 0xffff asks for every event bit, so the log records anything the switch sends.
    s->addTarget(&log, &EventLog::onEvent, 0xffff);
    scene->addChild(s);
    return s;
  }
  tooltest::TouchDriver touches{view};
  EventLog log;
};

TEST_F(SceneSwitchProgress, SetOnSendsValueChangedEachTime) {
  scene::ControlSwitch* s = makeSwitch();
  EXPECT_FALSE(s->isOn());
  s->setOn(true);
  EXPECT_TRUE(s->isOn());
  // The thumb centre is in switch-local units, 10 off and 50 on, which is 180 and 220 in the
  // scene.
  EXPECT_EQ(s->thumbCentreX(), 50);
  s->setOn(true);
  EXPECT_EQ(log.events, (Events{256, 256})) << "unchanged state is still announced";
  s->setOn(false);
  EXPECT_FALSE(s->isOn());
  EXPECT_EQ(s->thumbCentreX(), 10);
}

TEST_F(SceneSwitchProgress, TapToggles) {
  scene::ControlSwitch* s = makeSwitch();
  touches.tap(200, 300);
  EXPECT_TRUE(s->isOn());
  // A tap toggles whatever side it lands on; 175 is still inside the switch.
  touches.tap(175, 300);
  EXPECT_FALSE(s->isOn());
  EXPECT_EQ(log.events, (Events{256, 256}));
}

struct DragCase {
  const char* name;
  bool startOn;
  float from, to;
  bool on;
};

// The middle is at x 200: a drag moves the thumb's centre by to − from, and the switch ends on
// whichever side of 200 the centre lands, e.g. 180 + 25 = 205 turns it on.
TEST_F(SceneSwitchProgress, DragDecidesByTheThumbsSideOfTheMiddle) {
  const DragCase cases[] = {
      {"off, thumb dragged right of the middle", false, 180, 205, true},
      {"off, thumb dragged short of the middle", false, 180, 195, false},
      {"on, thumb dragged left of the middle", true, 220, 190, false},
      {"on, thumb dragged but still right", true, 220, 210, true},
      {"off, dragged far past the end", false, 180, 400, true},
  };
  for (const DragCase& c : cases) {
    scene::ControlSwitch* s = makeSwitch();
    s->setOn(c.startOn);
    log.events.clear();
    touches.drag({c.from, 300}, {{c.to, 300}});
    EXPECT_EQ(s->isOn(), c.on) << c.name;
    // Each drag sends exactly one 256, even when the state is unchanged.
    EXPECT_EQ(log.events, (Events{256})) << c.name;
    // Removing each switch keeps the next case's drag from reaching an old one.
    s->removeFromParent();
  }
}

TEST_F(SceneSwitchProgress, DisabledOrHiddenDeclines) {
  scene::ControlSwitch* s = makeSwitch();
  s->setEnabled(false);
  touches.tap(200, 300);
  s->setEnabled(true);
  s->setVisible(false);
  touches.tap(200, 300);
  EXPECT_FALSE(s->isOn());
  // Neither the disabled tap nor the hidden tap changes the state or sends an event.
  EXPECT_TRUE(log.events.empty());
  s->setVisible(true);
  touches.tap(200, 300);
  EXPECT_TRUE(s->isOn());
}

class SceneSwitchProgressRender : public scenetest::RenderedScene {
 protected:
  Rgba at(int x, int y) { return window.pixel(x, y); }
};

// A 40 × 20 switch at (20, 40)–(60, 60) whose mask covers only its left half; a 10-wide thumb.
// On: red up to x 30, then the thumb. Off: the thumb on x 0–10, then green. Over white, what the
// switch leaves transparent stays white.
TEST_F(SceneSwitchProgressRender, PixelsOutsideTheMaskAreTransparent) {
  scene::Sprite* paper = solid(200, 100, kWhite);
  paper->setAnchorPoint({0, 0});
  scene->addChild(paper, -1);
  // The mask is opaque for local x below 20, the left half of the 40-wide switch.
  scene::Sprite* mask = picture(40, 20, kRed, [](int x) { return x < 20 ? 255 : 0; });
  auto* s = scene::ControlSwitch::create(mask, solid(40, 20, kRed), solid(40, 20, kGreen), solid(10, 20, kBlue));
  ASSERT_NE(s, nullptr);
  s->setAnchorPoint({0, 0});
  s->setPosition(scene::Point{20, 40});
  scene->addChild(s);

  s->setOn(true);
  frame();
  // Scene x 25 and 38 are local 5 and 18, inside the mask; scene 42 is local 22, past its edge.
  EXPECT_EQ(at(25, 50), kRed);
  EXPECT_EQ(at(38, 50), kRed);
  EXPECT_EQ(at(42, 50), kWhite) << "under the mask's transparent half";
  EXPECT_EQ(at(55, 50), kWhite) << "the thumb lies outside the mask";
  EXPECT_EQ(at(65, 50), kWhite) << "the off picture reaches past the switch";
  EXPECT_EQ(at(15, 50), kWhite);

  s->setOn(false);
  frame();
  // Off, the thumb covers local 0–10 (scene 20–30), so 25 is blue and 35 shows the green off
  // picture.
  EXPECT_EQ(at(25, 50), kBlue);
  EXPECT_EQ(at(35, 50), kGreen);
  EXPECT_EQ(at(45, 50), kWhite);
  EXPECT_EQ(at(58, 50), kWhite);
  // y 38 lies below the switch's bottom edge at y 40.
  EXPECT_EQ(at(25, 38), kWhite);
}

}  // namespace
