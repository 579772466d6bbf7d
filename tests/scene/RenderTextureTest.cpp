/*
 * Tests RenderTexture, the offscreen target, under a 100 × 80 EGL window. Bindings snapshots the
 * draw and read framebuffers, the viewport and the scissor flag. expectWindowBindings checks that
 * end() has put back the window's framebuffer and full viewport. The tests cover one-to-one texel
 * placement, nested begin/end, clears that leave the window's clear colour alone, size limits,
 * bounds checks in readPixels, reads after queued draws, and clipping through the scissor.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <vector>

#include "DrawPrimitives.h"
#include "EglWindow.h"
#include "MatrixStack.h"
#include "RenderContext.h"
#include "RenderTexture.h"
#include "SceneTestHelpers.h"

using scenetest::Rgba;

namespace {

struct Bindings {
  GLint draw = 0, read = 0, viewport[4] = {};
  GLboolean scissor = GL_FALSE;

  static Bindings now() {
    Bindings b;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &b.draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &b.read);
    glGetIntegerv(GL_VIEWPORT, b.viewport);
    b.scissor = glIsEnabled(GL_SCISSOR_TEST);
    return b;
  }
};

void expectWindowBindings(const test::EglWindow& window, bool scissor) {
  const Bindings b = Bindings::now();
  EXPECT_EQ(b.draw, GLint(window.framebuffer()));
  EXPECT_EQ(b.read, GLint(window.framebuffer()));
  EXPECT_EQ(b.viewport[0], 0);
  EXPECT_EQ(b.viewport[1], 0);
  EXPECT_EQ(b.viewport[2], window.widthPx());
  EXPECT_EQ(b.viewport[3], window.heightPx());
  EXPECT_EQ(bool(b.scissor), scissor);
}

class SceneRenderTexture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.ok()) << window.error(); }
  test::EglWindow window{100, 80};
};

}  // namespace

TEST_F(SceneRenderTexture, DrawsTextureOneToOneAndRestoresTheWindow) {
  auto target = scene::RenderTexture::create(64, 32);
  ASSERT_NE(target, nullptr);
  target->clear(1, 0, 0, 1);
  // Named by texel position: t10 is x 1, y 0. Drawn at (8, 4), each texel lands on exactly one
  // pixel, at (8 + x, 4 + y).
  const Rgba t00{0, 255, 0, 255}, t10{0, 0, 255, 255}, t01{255, 255, 0, 255}, t11{255, 255, 255, 255};
  std::vector<std::uint8_t> texels;
  for (const Rgba& t : {t00, t10, t01, t11}) texels.insert(texels.end(), t.begin(), t.end());
  const GLuint texture = scenetest::makeTexture(2, 2, texels);

  // The window's scissor is on, to show that begin() turns it off inside the target and end()
  // turns it back on.
  glEnable(GL_SCISSOR_TEST);
  target->begin();
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  scenetest::drawTexture(texture, 8, 4, 2, 2);
  target->end();
  expectWindowBindings(window, true);
  glDisable(GL_SCISSOR_TEST);

  const std::size_t size = 64 * 32 * 4;
  // 16 guard bytes of 0xab lie past the 64 × 32 × 4 = 8192 bytes in the span. readPixels must
  // leave them untouched.
  std::vector<std::uint8_t> buffer(size + 16, 0xab);
  ASSERT_TRUE(target->readPixels(std::span(buffer).first(size)));
  auto at = [&](int x, int y) {
    // Row y starts y × 64 × 4 bytes in, with 4 bytes per pixel.
    const std::size_t i = (std::size_t(y) * 64 + x) * 4;
    return Rgba{buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3]};
  };
  EXPECT_EQ(at(8, 4), t00);
  EXPECT_EQ(at(9, 4), t10);
  EXPECT_EQ(at(8, 5), t01);
  EXPECT_EQ(at(9, 5), t11);
  const Rgba red{255, 0, 0, 255};
  // The pixels just beside the 2 × 2 block, and two corners, keep the red clear colour.
  for (auto [x, y] : {std::pair{0, 0}, {7, 4}, {10, 4}, {8, 3}, {8, 6}, {63, 31}}) {
    EXPECT_EQ(at(x, y), red) << x << "," << y;
  }
  for (std::size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xab) << i;
  expectWindowBindings(window, false);
  scene::gl::deleteTexture(texture);
}

TEST_F(SceneRenderTexture, NestedBeginEndRestoreEachLevel) {
  auto a = scene::RenderTexture::create(64, 32);
  auto b = scene::RenderTexture::create(16, 8);
  ASSERT_TRUE(a && b);
  auto& projection = window.renderContext().projection();
  // Each begin must push the target's projection and each end must pop it.
  const scene::Mat4 windowProjection = projection.top();

  a->begin();
  b->begin();
  EXPECT_EQ(Bindings::now().draw, GLint(b->framebuffer()));
  // Inside b, the projection maps the 16 × 8 target one-to-one with depth -1024..1024.
  EXPECT_EQ(projection.top(), scene::Mat4::ortho(0, 16, 0, 8, -1024, 1024));
  b->end();
  const Bindings inA = Bindings::now();
  EXPECT_EQ(inA.draw, GLint(a->framebuffer()));
  // b's end goes back to a's framebuffer and 64 × 32 viewport, not to the window.
  EXPECT_EQ(inA.read, GLint(a->framebuffer()));
  EXPECT_EQ(inA.viewport[2], 64);
  EXPECT_EQ(inA.viewport[3], 32);
  EXPECT_EQ(projection.top(), scene::Mat4::ortho(0, 64, 0, 32, -1024, 1024));
  a->end();
  expectWindowBindings(window, false);
  EXPECT_EQ(projection.top(), windowProjection);
}

TEST_F(SceneRenderTexture, NewTargetIsTransparentAndClearKeepsTheClearColour) {
  // A window clear colour that the target's clears must leave as it is.
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  auto target = scene::RenderTexture::create(5, 3);
  ASSERT_NE(target, nullptr);
  // A new target is transparent black whatever glClearColor holds.
  EXPECT_EQ(scenetest::pixelOf(*target, 4, 2), (Rgba{0, 0, 0, 0}));

  target->clear(0, 0, 1, 1);
  EXPECT_EQ(scenetest::pixelOf(*target, 0, 0), (Rgba{0, 0, 255, 255}));
  target->begin();
  target->clear(0, 1, 0, 1);  // inside begin/end too
  target->end();
  EXPECT_EQ(scenetest::pixelOf(*target, 2, 1), (Rgba{0, 255, 0, 255}));

  GLfloat colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.25f);
  EXPECT_FLOAT_EQ(colour[2], 0.75f);
  expectWindowBindings(window, false);
  // The window itself was not cleared.
  EXPECT_EQ(window.pixel(0, 0), (Rgba{0, 0, 0, 0}));
}

TEST_F(SceneRenderTexture, RefusesSizesOutsideTheTextureLimit) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const Bindings before = Bindings::now();
  // Zero, negative, and one past GL_MAX_TEXTURE_SIZE on either side are each refused with a logged
  // line containing "refused".
  for (auto [w, h] : {std::pair{0, 8}, {8, 0}, {-1, 8}, {maxSize + 1, 1}, {1, maxSize + 1}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(scene::RenderTexture::create(w, h), nullptr) << w << "x" << h;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
  }
  // A refused create leaves the draw binding as it was and raises no GL error.
  EXPECT_EQ(Bindings::now().draw, before.draw);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneRenderTexture, ReadPixelsRefusesShortBuffersAndEmptyRectangles) {
  auto target = scene::RenderTexture::create(8, 4);
  ASSERT_NE(target, nullptr);
  target->clear(1, 1, 1, 1);
  // One byte short of 8 × 4 × 4 = 128, filled with 7 to catch any write.
  std::vector<std::uint8_t> buffer(8 * 4 * 4 - 1, 7);
  EXPECT_FALSE(target->readPixels(buffer));
  // A zero width, a negative height, and a 3 × 3 rectangle whose 36 bytes do not fit in 35 are
  // each refused.
  for (const scene::PixelRect rect : {scene::PixelRect{0, 0, 0, 1}, {0, 0, 1, -1}, {0, 0, 3, 3}}) {
    EXPECT_FALSE(target->readPixels(std::span(buffer).first(3 * 3 * 4 - 1), &rect));
  }
  for (std::uint8_t byte : buffer) ASSERT_EQ(byte, 7);

  // A rectangle reads just its pixels.
  target->begin();
  // The rect from (2, 1) to (3, 2) covers pixel (2, 1) alone. Reading 2 × 1 from (1, 1) therefore
  // gives white, then black.
  scene::draw::solidRect({2, 1}, {3, 2}, {0, 0, 0, 1});
  target->end();
  const scene::PixelRect rect{1, 1, 2, 1};
  std::array<std::uint8_t, 8> two{};
  ASSERT_TRUE(target->readPixels(two, &rect));
  EXPECT_EQ(two, (std::array<std::uint8_t, 8>{255, 255, 255, 255, 0, 0, 0, 255}));
}

// llvmpipe rasterises queued batches on threads of its own. Reading a target, it does not wait
// for a queued batch that draws into it behind one that only reads it: the read must see the
// drawing all the same.
TEST_F(SceneRenderTexture, ReadPixelsSeesDrawsQueuedBehindAReadOfTheTarget) {
  constexpr int kSide = 1024;
  auto target = scene::RenderTexture::create(kSide, kSide);
  auto copy = scene::RenderTexture::create(kSide, kSide);
  ASSERT_TRUE(target && copy);
  const GLuint green = scenetest::makeTexture(1, 1, {0, 255, 0, 255});
  std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
  target->clear(1, 0, 0, 1);
  // Waits for the red clear to finish, so any pixel still not green shows that the later green
  // draw was missed.
  glFinish();
  // Long enough to rasterise that it is still queued when the read comes.
  copy->begin();
  // copy samples target 32 times over. The green draw into target is issued after all of these
  // reads.
  for (int i = 0; i < 32; ++i) scenetest::drawTexture(target->textureName(), 0, 0, kSide, kSide);
  copy->end();
  target->begin();
  scenetest::drawTexture(green, 0, 0, kSide, kSide);
  target->end();

  ASSERT_TRUE(target->readPixels(pixels));
  std::size_t notGreen = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    notGreen += Rgba{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]} != Rgba{0, 255, 0, 255};
  EXPECT_EQ(notGreen, 0u);
  scene::gl::deleteTexture(green);
}

TEST_F(SceneRenderTexture, ClipLimitsClearsAndDrawsAndRestoresTheScissor) {
  auto target = scene::RenderTexture::create(8, 4);
  auto inner = scene::RenderTexture::create(2, 2);
  ASSERT_TRUE(target && inner);
  target->clear(1, 0, 0, 1);
  const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  // Reads the scissor rectangle as x, y, width, height.
  auto scissorBox = [] {
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    return box;
  };
  // Runs with the window's scissor on and off. Each time, the box (1, 2, 3, 4) and the flag must
  // come back as set.
  for (const bool windowScissor : {true, false}) {
    SCOPED_TRACE(windowScissor ? "window scissor on" : "window scissor off");
    glScissor(1, 2, 3, 4);
    if (windowScissor) glEnable(GL_SCISSOR_TEST);

    const scene::PixelRect area{2, 1, 3, 2};
    // The clear touches only x 2..4 and y 1..2, and the pixels just outside stay red.
    target->clear(0, 0, 1, 1, &area);
    EXPECT_EQ(scenetest::pixelOf(*target, 2, 1), blue);
    EXPECT_EQ(scenetest::pixelOf(*target, 4, 2), blue);
    for (auto [x, y] : {std::pair{1, 1}, {5, 1}, {2, 0}, {2, 3}})
      EXPECT_EQ(scenetest::pixelOf(*target, x, y), red) << x << "," << y;

    const scene::PixelRect clip{0, 0, 2, 2};
    // A clipped begin limits drawing in the target to the 2 × 2 box at the origin.
    target->begin(&clip);
    inner->begin();  // a nested target draws unclipped, and its end puts the clip back
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    inner->end();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(scissorBox(), (std::array<GLint, 4>{0, 0, 2, 2}));
    // A target-wide green rect lands only inside the clip. (1, 1) turns green, (2, 1) keeps the
    // blue from the limited clear, and (0, 2) stays red.
    scene::draw::solidRect({0, 0}, {8, 4}, {0, 1, 0, 1});
    target->end();
    EXPECT_EQ(scenetest::pixelOf(*target, 1, 1), green);
    EXPECT_EQ(scenetest::pixelOf(*target, 2, 1), blue);
    EXPECT_EQ(scenetest::pixelOf(*target, 0, 2), red);

    expectWindowBindings(window, windowScissor);
    EXPECT_EQ(scissorBox(), (std::array<GLint, 4>{1, 2, 3, 4}));
    glDisable(GL_SCISSOR_TEST);
    // Resets the target to red for the next pass.
    target->clear(1, 0, 0, 1);
  }
}
