/*
 * Draws the primitives of scene::draw into a 64 × 64 RenderTexture under an EGL window and reads
 * the pixels back. SetUp sets premultiplied blending (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) and a line
 * width of 1, and drawInto checks after each draw that these are left as they were. A pixel counts
 * as inked when its alpha is non-zero, because a new target starts fully transparent.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <functional>

#include "DrawPrimitives.h"
#include "EglWindow.h"
#include "GLState.h"
#include "RenderTexture.h"
#include "SceneTestHelpers.h"

using scenetest::Rgba;

namespace {

void expectNear(const Rgba& got, const Rgba& want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1) << "component " << i;
}

bool inked(const Rgba& p) { return p[3] != 0; }

class ScenePrimitives : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok()) << window.error();
    target = scene::RenderTexture::create(64, 64);
    ASSERT_NE(target, nullptr);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1);
  }

  // Draws into the target and checks that blending and line width come back as they were.
  void drawInto(const std::function<void()>& draw) {
    target->begin();
    draw();
    target->end();
    GLint src = 0, dst = 0;
    GLfloat width = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(width, 1.0f);
  }

  Rgba at(int x, int y) { return scenetest::pixelOf(*target, x, y); }

  test::EglWindow window{100, 80};
  std::unique_ptr<scene::RenderTexture> target;
};

}  // namespace

TEST_F(ScenePrimitives, SolidRectFillsPremultipliedInItsOwnColour) {
  scene::draw::setColor(scene::Color4F{0.2f, 0.4f, 0.6f, 1});
  drawInto([] { scene::draw::solidRect({10, 10}, {20, 20}, {0, 1, 0, 0.8f}); });
  // Green at alpha 0.8 premultiplies to 0.8 × 255 = 204 in both green and alpha. The call's own
  // colour is used, and the drawing colour set before it comes back unchanged.
  expectNear(at(15, 15), {0, 204, 0, 204});
  EXPECT_FALSE(inked(at(21, 15)));
  EXPECT_EQ(scene::draw::color(), (scene::Color4F{0.2f, 0.4f, 0.6f, 1}));
}

TEST_F(ScenePrimitives, RectOutlinesInTheDrawingColour) {
  scene::draw::setColor(scene::Color4F{1, 0.5f, 0, 0.8f});
  drawInto([] { scene::draw::rect({30, 30}, {50, 50}); });
  // Integer coordinates lie on pixel edges: the left edge inks column 29 or 30.
  const Rgba left = inked(at(29, 40)) ? at(29, 40) : at(30, 40);
  // (1, 0.5, 0, 0.8) premultiplied by 0.8 is (0.8, 0.4, 0, 0.8), which is (204, 102, 0, 204) in
  // bytes.
  expectNear(left, {204, 102, 0, 204});
  EXPECT_FALSE(inked(at(40, 40)));
}

TEST_F(ScenePrimitives, CircleInksItsRimNotItsCentre) {
  scene::draw::setColor(scene::Color4F{1, 1, 1, 1});
  drawInto([] { scene::draw::circle({16, 48}, 8, 0, 50, false); });
  EXPECT_FALSE(inked(at(16, 48)));
  bool rim = false;
  for (int y = 36; y < 61; ++y) {
    for (int x = 4; x < 29; ++x) {
      // Distance from the pixel's centre to the circle's centre. Every inked pixel must lie within
      // 1.5 of radius 8, and at least one within 1 of it.
      const float d = std::hypot(x + 0.5f - 16, y + 0.5f - 48);
      if (inked(at(x, y))) {
        EXPECT_NEAR(d, 8, 1.5) << x << "," << y;
        rim = rim || std::abs(d - 8) <= 1;
      }
    }
  }
  EXPECT_TRUE(rim);
}

TEST_F(ScenePrimitives, CubicBezierPassesThroughItsMiddle) {
  scene::draw::setColor(scene::Color4F{1, 1, 1, 1});
  // B(0.5) = (P0 + 3·P1 + 3·P2 + P3) / 8. That gives x = (2 + 6 + 180 + 60) / 8 and y = (2 + 180 +
  // 180 + 2) / 8.
  drawInto([] { scene::draw::cubicBezier({2, 2}, {2, 60}, {60, 60}, {60, 2}, 100); });
  // B(0.5) = (31, 45.5).
  EXPECT_TRUE(inked(at(31, 45)) || inked(at(31, 46)));
  EXPECT_FALSE(inked(at(31, 30)));
}

TEST_F(ScenePrimitives, PointsTakeThePointSize) {
  scene::draw::setColor(scene::Color4F{1, 1, 1, 1});
  scene::draw::setPointSize(4);
  const scene::Point point[] = {{10, 10}};
  drawInto([&] { scene::draw::points(point); });
  scene::draw::setPointSize(1);
  // A 4-pixel point centred on (10, 10) covers 8..11 on each axis, so (12, 12) stays clear.
  // GL_PROGRAM_POINT_SIZE must be off afterwards.
  EXPECT_TRUE(inked(at(8, 8)));
  EXPECT_TRUE(inked(at(11, 11)));
  EXPECT_FALSE(inked(at(12, 12)));
  EXPECT_FALSE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
}
