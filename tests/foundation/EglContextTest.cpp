/*
 * Checks the headless EGL context used by the tests. With no X display set, it must come up,
 * render into a texture through a framebuffer and read back the cleared colour. It must also not
 * be a core profile.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "EglContext.h"

TEST(EglContext, ClearsAndReadsBackWithoutX) {
  // A set DISPLAY fails the test, so it never passes by running on X.
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
  test::EglContext context;
  ASSERT_TRUE(context.ok()) << context.error();

  GLuint texture = 0, fbo = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

  glViewport(0, 0, 16, 8);
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  std::array<std::uint8_t, 4> pixel{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(7, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());

  // 0.25, 0.5 and 0.75 of 255 are 63.75, 127.5 and 191.25, which round to 64, 128 and 191 within
  // 1.
  EXPECT_NEAR(pixel[0], 64, 1);
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_NEAR(pixel[2], 191, 1);
  EXPECT_EQ(pixel[3], 255);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture);
}

TEST(EglContext, IsCompatibilityProfile) {
  test::EglContext context;
  ASSERT_TRUE(context.ok()) << context.error();
  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  // Wide lines and client-side state in the scene code need the compatibility profile.
  EXPECT_EQ(mask & GL_CONTEXT_CORE_PROFILE_BIT, 0);
}
