/*
 * Opens an EGL window of 100 × 80 points at pixel ratios 1 and 2. It checks that applying the
 * window projection resets the viewport to the full pixel size and binds the window's framebuffer.
 * A 10-point white square at the origin then inks exactly ratio × 10 pixels a side.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <string>

#include "DrawPrimitives.h"
#include "EglWindow.h"
#include "RenderContext.h"

namespace {

struct Case {
  int widthPx, heightPx;
  float ratio;
  int inkedPx;  // side of the inked square
};

class SceneWindowProjection : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(SceneWindowProjection, QuadInPointsCoversItsPixels) {
  const Case c = GetParam();
  test::EglWindow window(c.widthPx, c.heightPx, c.ratio);
  ASSERT_TRUE(window.ok()) << window.error();
  EXPECT_EQ(scene::windowSize(), (scene::Size{100, 80}));
  // Shrunk first, so the checks below prove the projection sets the viewport itself.
  glViewport(0, 0, 1, 1);
  window.renderContext().applyWindowProjection();
  GLint viewport[4], draw = 0;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  EXPECT_EQ(viewport[2], c.widthPx);
  EXPECT_EQ(viewport[3], c.heightPx);
  EXPECT_EQ(GLuint(draw), window.framebuffer());

  scene::draw::solidRect({0, 0}, {10, 10}, {1, 1, 1, 1});
  const int n = c.inkedPx;
  EXPECT_EQ(window.pixel(0, 0)[3], 255);
  EXPECT_EQ(window.pixel(n - 1, n - 1)[3], 255);
  EXPECT_EQ(window.pixel(n, n - 1)[3], 0);
  EXPECT_EQ(window.pixel(n - 1, n)[3], 0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, SceneWindowProjection,
                         ::testing::Values(Case{100, 80, 1, 10}, Case{200, 160, 2, 20}),
                         [](const auto& info) { return "Ratio" + std::to_string(int(info.param.ratio)); });
