/*
 * Draws a scroll view into a 200 × 200 EGL window and reads pixels back to check that its children
 * show only inside its rectangle, and that nested views show only where both rectangles overlap.
 * The fixture builds the outer view over an oversized white square; each test clears to black,
 * steps once and samples the red channel.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "EglWindow.h"
#include "ScrollView.h"
#include "Sprite.h"
#include "Texture2D.h"
#include "ToolScene.h"

namespace {

scene::Sprite* whiteSquare(int side) {
  const std::vector<std::uint8_t> white(std::size_t(side) * std::size_t(side) * 4, 255);
  scene::Sprite* sprite = scene::Sprite::createWithTexture(scene::Texture2D::createWithData(white, side, side));
  sprite->setAnchorPoint({0, 0});
  return sprite;
}

// A 100 × 100 view at (50, 50) over a white square of 300 that overflows it on every side.
class SceneScrollClip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tool.eglWindow()->ok()) << tool.eglWindow()->error();
    view = scene::ScrollView::create({100, 100});
    view->setPosition(scene::Point{50, 50});
    view->setContentSize({300, 300});
    scene::Sprite* content = whiteSquare(300);
    // At (-100, -100) the 300 square spans window -50 to 250, past the view's 50 to 150 on each
    // side.
    content->setPosition(scene::Point{-100, -100});
    view->addChild(content);
    tool.root()->addChild(view);
  }
  // Red channel only: white content gives 255, the black clear 0.
  std::uint8_t redAt(int x, int y) { return tool.eglWindow()->pixel(x, y)[0]; }

  tooltest::ToolScene tool{{200, 200}, true};
  scene::ScrollView* view = nullptr;
};

TEST_F(SceneScrollClip, DrawsOnlyInsideTheViewRectangle) {
  tool.eglWindow()->clear(0, 0, 0, 1);
  tool.step();
  // Inside at the centre and one pixel in from the corner; outside just left of and just above the
  // view.
  EXPECT_EQ(redAt(100, 100), 255);
  EXPECT_EQ(redAt(51, 51), 255);
  EXPECT_EQ(redAt(48, 100), 0);
  EXPECT_EQ(redAt(100, 152), 0);
  GLboolean scissor = GL_TRUE;
  glGetBooleanv(GL_SCISSOR_TEST, &scissor);
  // The view clips with the scissor test and must switch it off after drawing.
  EXPECT_EQ(scissor, GL_FALSE) << "the scissor is put back";
}

TEST_F(SceneScrollClip, NestedViewsClipToTheirIntersection) {
  scene::ScrollView* inner = scene::ScrollView::create({100, 100});
  inner->setPosition(scene::Point{60, 60});
  inner->setContentSize({100, 100});
  inner->addChild(whiteSquare(100));
  view->addChild(inner);  // window (110, 110) to (210, 210), cut by the outer view at 150
  // The outer white square, hidden so that only the inner view's content can light pixels.
  scene::Node* under = view->container()->children().front().get();
  under->setVisible(false);
  tool.eglWindow()->clear(0, 0, 0, 1);
  tool.step();
  EXPECT_EQ(redAt(120, 120), 255);
  EXPECT_EQ(redAt(148, 148), 255);
  // 155 is inside the inner window but past the outer view's edge at 150.
  EXPECT_EQ(redAt(155, 120), 0);
}

}  // namespace
