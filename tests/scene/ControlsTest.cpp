/*
 * Tests ControlButton and ControlSlider touch handling, the events they send, background choice
 * per state, and opacity. It also covers DelayTime, FadeOut, ScaleTo and tagged actions in a
 * headless scene. EventLog subscribes to every event bit. The button and slider helpers place
 * controls at known scene positions, so each touch coordinate maps to a known hit or miss.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ControlButton.h"
#include "ControlSlider.h"
#include "DelayTime.h"
#include "FadeOut.h"
#include "HeadlessScene.h"
#include "MoveTo.h"
#include "ScaleTo.h"
#include "Sequence.h"
#include "TestPictures.h"
#include "TouchDriver.h"

namespace {

using Events = std::vector<unsigned>;

struct EventLog {
  Events events;
  void onEvent(scene::Ref*, unsigned event) { events.push_back(event); }
};

class SceneControls : public scenetest::HeadlessScene {
 protected:
  // A 100 × 40 button centred at (200, 300): it covers (150, 280) to (250, 320).
  scene::ControlButton* button() {
    // The 10 × 10 nine-slice picture is stretched to a 100 × 40 preferred size.
    auto* b = scene::ControlButton::create(tooltest::plainScale9(10, 10));
    b->setPreferredSize({100, 40});
    b->setPosition(scene::Point{200, 300});
    b->addTarget(&log, &EventLog::onEvent, 0xffff);
    scene->addChild(b);
    return b;
  }
  tooltest::TouchDriver touches{view};
  EventLog log;
};

TEST_F(SceneControls, ButtonMoveSendsOneEventForWhereTheTouchGoes) {
  button();
  touches.press(200, 300);
  touches.move(400, 300);  // leaves
  touches.move(450, 300);  // stays out
  touches.move(210, 300);  // comes back
  touches.release(210, 300);
  // The press sends 1, and each move sends exactly one event: 16 on leaving, 4 while staying out,
  // 8 on coming back. The release inside sends 32.
  EXPECT_EQ(log.events, (Events{1, 16, 4, 8, 32}));
}

TEST_F(SceneControls, ButtonCancelClearsTheHighlightAndSendsCancel) {
  scene::ControlButton* b = button();
  touches.press(200, 300);
  touches.move(205, 300);
  touches.cancel(205, 300);
  // A move that stays inside sends 2; the cancel sends 128 and must also drop the highlight.
  EXPECT_EQ(log.events, (Events{1, 2, 128}));
  EXPECT_FALSE(b->isHighlighted());
}

TEST_F(SceneControls, ButtonShowsTheBackgroundOfItsState) {
  scene::ControlButton* b = button();
  scene::Scale9Sprite* normal = b->backgroundSpriteForState(scene::Control::kStateNormal);
  scene::Scale9Sprite* lit = tooltest::plainScale9(10, 10);
  b->setBackgroundSpriteForState(lit, scene::Control::kStateHighlighted);
  b->setSelected(true);
  // A selected state without its own picture falls back to the normal background.
  EXPECT_EQ(b->backgroundSprite(), normal) << "no selected picture: the normal one";
  scene::Scale9Sprite* chosen = tooltest::plainScale9(10, 10);
  b->setBackgroundSpriteForState(chosen, scene::Control::kStateSelected);
  EXPECT_EQ(b->backgroundSprite(), chosen);
  b->setHighlighted(true);
  // The highlight outranks the selected picture while it lasts.
  EXPECT_EQ(b->backgroundSprite(), lit);
  b->setHighlighted(false);
  EXPECT_EQ(b->backgroundSprite(), chosen);
  b->setEnabled(false);
  // Disabled without its own picture also falls back to normal, even while still selected.
  EXPECT_EQ(b->backgroundSprite(), normal) << "no disabled picture: the normal one";
}

TEST_F(SceneControls, SelectedButtonMoveOnlyClearsTheHighlight) {
  scene::ControlButton* b = button();
  b->setSelected(true);
  touches.press(200, 300);
  touches.move(400, 300);
  touches.move(200, 300);
  touches.release(200, 300);
  // A selected button sends only the press and the release; its moves out and back send nothing.
  EXPECT_EQ(log.events, (Events{1, 32}));
}

TEST_F(SceneControls, TouchDownZoomsAnUnselectedButtonOnly) {
  scene::ControlButton* b = button();
  touches.press(200, 300);
  step(0.05);
  // A press on an unselected button zooms it to 1.1 within 0.05 s, and the release zooms it back
  // to 1.0.
  EXPECT_FLOAT_EQ(b->scaleX(), 1.1f);
  touches.release(200, 300);
  step(0.05);
  EXPECT_FLOAT_EQ(b->scaleX(), 1.0f);

  b->setSelected(true);
  touches.press(200, 300);
  step(0.05);
  // A selected button keeps scale 1.0 while pressed.
  EXPECT_FLOAT_EQ(b->scaleX(), 1.0f);
  touches.release(200, 300);
}

TEST_F(SceneControls, OpacityReachesEveryBackground) {
  scene::ControlButton* b = button();
  scene::Scale9Sprite* lit = tooltest::plainScale9(10, 10);
  b->setBackgroundSpriteForState(lit, scene::Control::kStateHighlighted);
  b->setOpacity(90);
  EXPECT_EQ(lit->opacity(), 90);
  EXPECT_EQ(b->backgroundSpriteForState(scene::Control::kStateNormal)->opacity(), 90);
}

TEST_F(SceneControls, FadeOutAfterADelay) {
  scene::Sprite* sprite = tooltest::plainSprite(4, 4);
  scene->addChild(sprite);
  sprite->runAction(scene::Sequence::create({scene::DelayTime::create(3.0f), scene::FadeOut::create(1.0f)}));
  // Frames 90, 105 and 120 are checked as the end of the 3 s delay, halfway through the 1 s fade
  // (about 127) and its end.
  stepTo(90);
  EXPECT_EQ(sprite->opacity(), 255);
  stepTo(105);
  EXPECT_NEAR(sprite->opacity(), 127, 2);
  stepTo(120);
  EXPECT_EQ(sprite->opacity(), 0);
}

TEST_F(SceneControls, FadeOutReachesAButtonsBackgrounds) {
  scene::ControlButton* b = button();
  b->runAction(scene::FadeOut::create(0.1f));
  step(0.1);
  // A fade run on the button reaches its background sprites.
  EXPECT_EQ(b->backgroundSpriteForState(scene::Control::kStateNormal)->opacity(), 0);
}

TEST_F(SceneControls, ActionTagsFindAndStopOneAction) {
  scene::Node* node = scene::Node::create();
  scene->addChild(node);
  scene::Action* move = scene::MoveTo::create(1.0f, {100, 0});
  move->setTag(7);
  scene::Action* zoom = scene::ScaleTo::create(1.0f, 2.0f);
  zoom->setTag(8);
  node->runAction(move);
  node->runAction(zoom);
  EXPECT_EQ(node->actionByTag(7), move);
  EXPECT_EQ(node->actionByTag(9), nullptr);
  node->stopActionByTag(7);
  EXPECT_EQ(node->actionByTag(7), nullptr);
  step(0.5);
  // The stopped move leaves x at 0, while the 1 s ScaleTo from 1 to 2 reaches 1.5 after half a
  // second.
  EXPECT_FLOAT_EQ(node->position().x, 0);
  EXPECT_FLOAT_EQ(node->scaleX(), 1.5f) << "ScaleTo starts from the scale at its first step";
}

class SceneControlsSlider : public SceneControls {
 protected:
  // Track 100 × 10 and a thumb 10 wide; the slider's left edge at x 100, its middle at y 300.
  scene::ControlSlider* slider() {
    auto* s = scene::ControlSlider::create(tooltest::plainSprite(100, 10), tooltest::plainSprite(100, 10),
                                           tooltest::plainSprite(10, 20));
    // The slider is centred at 150 with a 100-wide track, so its left edge is at scene x 100.
    s->setPosition(scene::Point{150, 300});
    scene->addChild(s);
    s->addTarget(&log, &EventLog::onEvent, 0xffff);
    return s;
  }
};

TEST_F(SceneControlsSlider, ValueFollowsTheTouchAcrossTheTrack) {
  scene::ControlSlider* s = slider();
  touches.press(125, 300);
  // Value is (touch x − 100) / 100, so a touch at 125 gives 0.25.
  EXPECT_FLOAT_EQ(s->value(), 0.25f);
  EXPECT_TRUE(s->isSelected());
  touches.move(90, 300);  // x -10 in the slider
  // A touch left of the track clamps to the minimum, 0.
  EXPECT_FLOAT_EQ(s->value(), 0.0f);
  touches.move(160, 300);
  touches.release(160, 300);
  EXPECT_FLOAT_EQ(s->value(), 0.6f);
  EXPECT_FALSE(s->isSelected());
  // At value 0.6 the thumb sits at local x 60 and the progress sprite is 60 wide.
  EXPECT_FLOAT_EQ(s->thumbSprite()->position().x, 60);
  EXPECT_FLOAT_EQ(s->progressSprite()->contentSize().width, 60) << "the progress shows [minimum, value]";
}

TEST_F(SceneControlsSlider, SetValueAlwaysSendsValueChanged) {
  scene::ControlSlider* s = slider();
  s->setValue(0.5f);
  s->setValue(0.5f);
  EXPECT_EQ(log.events, (Events{256, 256}));
  // setValue sends 256 even for an unchanged value and clamps 7 to the maximum, 1.
  s->setValue(7);
  EXPECT_FLOAT_EQ(s->value(), 1.0f);
}

TEST_F(SceneControlsSlider, HitBoxIsWidenedByHalfTheThumbEachSide) {
  slider();
  // Half the 10-wide thumb widens the hit box by 5, so x 96 (4 left of the edge) hits and x 94
  // misses.
  touches.tap(96, 300);  // 4 points left of the track, within half the thumb
  EXPECT_FALSE(log.events.empty());
  log.events.clear();
  touches.tap(94, 300);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(SceneControlsSlider, AllowedRangeLimitsTouchesNotSetValue) {
  scene::ControlSlider* s = slider();
  s->setMinimumAllowedValue(0.2f);
  touches.press(100, 300);
  // The touch at the left edge would give 0 but is raised to the allowed minimum; setValue ignores
  // that limit.
  EXPECT_FLOAT_EQ(s->value(), 0.2f);
  touches.release(100, 300);
  s->setValue(0.1f);
  EXPECT_FLOAT_EQ(s->value(), 0.1f);
}

TEST_F(SceneControlsSlider, DisabledSliderDimsItsThumbAndDeclines) {
  scene::ControlSlider* s = slider();
  s->setEnabled(false);
  // Disabling dims the thumb to opacity 128 and makes the slider ignore taps.
  EXPECT_EQ(s->thumbSprite()->opacity(), 128);
  touches.tap(150, 300);
  EXPECT_TRUE(log.events.empty());
}

}  // namespace
