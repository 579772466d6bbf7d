/*
 * Renders bar ProgressTimers over a plain white sprite in RenderedScene's window and checks which
 * columns are inked for a given percentage. It also checks clamping, and how the midpoint sets the
 * direction of growth. barTimer puts the midpoint on the left edge with a change rate of (1, 0),
 * so the bar grows rightwards in x only and keeps the sprite's full height.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ProgressTimer.h"
#include "RenderedScene.h"
#include "Sprite.h"
#include "Texture2D.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;

class SceneSwitchProgress : public scenetest::RenderedScene {
 protected:
  // A bar timer over a white sprite of w × h, its bottom-left corner at (x, y).
  scene::ProgressTimer* barTimer(int w, int h, float x, float y) {
    // w × h RGBA texels of 255, an opaque white sprite.
    const std::vector<std::uint8_t> white(std::size_t(w * h * 4), 255);
    scene::Sprite* sprite = scene::Sprite::createWithTexture(scene::Texture2D::createWithData(white, w, h));
    scene::ProgressTimer* timer = scene::ProgressTimer::create(sprite);
    timer->setMidpoint({0, 0});
    timer->setBarChangeRate({1, 0});
    timer->setAnchorPoint({0, 0});
    timer->setPosition(x, y);
    scene->addChild(timer);
    return timer;
  }
};

const Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

TEST_F(SceneSwitchProgress, ProgressTimerInksTheLeftPartOfItsSpriteOnly) {
  scene::ProgressTimer* timer = barTimer(100, 10, 50, 40);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->contentSize(), (scene::Size{100, 10}));
  timer->setPercentage(40);
  frame();
  // 40% of 100 pixels from x = 50 shows columns 50..89. From 90 onward the window stays black.
  for (int x : {50, 70, 89}) EXPECT_EQ(window.pixel(x, 45), kWhite) << x;
  for (int x : {49, 90, 100, 149}) EXPECT_EQ(window.pixel(x, 45), kBlack) << x;
  // Full height, however little is shown.
  EXPECT_EQ(window.pixel(60, 40), kWhite);
  EXPECT_EQ(window.pixel(60, 49), kWhite);
  EXPECT_EQ(window.pixel(60, 50), kBlack);

  timer->setPercentage(100);
  frame();
  EXPECT_EQ(window.pixel(149, 45), kWhite);
  timer->setPercentage(0);
  frame();
  EXPECT_EQ(window.pixel(50, 45), kBlack);
}

TEST_F(SceneSwitchProgress, ProgressTimerClampsAndFollowsItsMidpoint) {
  scene::ProgressTimer* timer = barTimer(100, 10, 0, 0);
  timer->setPercentage(140);
  EXPECT_EQ(timer->percentage(), 100);
  timer->setPercentage(-5);
  EXPECT_EQ(timer->percentage(), 0);
  // Clamped to 0, the shown rectangle has no width.
  EXPECT_EQ(timer->shownRect().size.width, 0);

  // From the right edge, the bar grows leftwards; from the middle, both ways.
  timer->setPercentage(25);
  timer->setMidpoint({1, 0});
  // With the midpoint on the right edge, the 25-wide part ends at 100 and starts at 75.
  EXPECT_EQ(timer->shownRect(), scene::Rect(75, 0, 25, 10));
  timer->setMidpoint({0.5f, 0});
  // With the midpoint in the middle, the 25-wide part is centred on 50 and starts at 50 − 12.5 =
  // 37.5.
  EXPECT_EQ(timer->shownRect(), scene::Rect(37.5f, 0, 25, 10));

  EXPECT_EQ(scene::ProgressTimer::create(nullptr), nullptr);
}

}  // namespace
