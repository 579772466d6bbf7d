// A texture refilled in place, before and after its GL texture is made, in an EGL surfaceless
// context.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "AutoreleasePool.h"
#include "EglWindow.h"
#include "RefPtr.h"
#include "RenderContext.h"
#include "Texture2D.h"

namespace {

constexpr int kW = 3, kH = 2;

std::vector<std::uint8_t> filled(std::uint8_t seed) {
  std::vector<std::uint8_t> pixels(kW * kH * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(seed + 7 * i);
  return pixels;
}

// The GL texture's level 0, rows as uploaded.
std::vector<std::uint8_t> glPixels(unsigned name) {
  std::vector<std::uint8_t> pixels(kW * kH * 4);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

class SceneTextureUpdate : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window.ok()) << window.error(); }
  void TearDown() override { scene::AutoreleasePool::shared().drain(); }
  test::EglWindow window{8, 8};
};

TEST_F(SceneTextureUpdate, NewPixelsReachTheSameGlTexture) {
  const scene::RefPtr<scene::Texture2D> texture(scene::Texture2D::createWithData(filled(1), kW, kH));
  ASSERT_TRUE(texture);

  // Not uploaded yet: the first upload carries the newest pixels.
  ASSERT_TRUE(texture->updateWithData(filled(2)));
  const unsigned name = texture->name();
  ASSERT_NE(name, 0u);
  EXPECT_EQ(glPixels(name), filled(2));

  // Uploaded, a context current: replaced at once, same name and size.
  ASSERT_TRUE(texture->updateWithData(filled(3)));
  EXPECT_EQ(glPixels(name), filled(3));
  EXPECT_EQ(texture->name(), name);
  EXPECT_EQ(texture->contentSize(), (scene::Size{kW, kH}));

  // Too few bytes: refused, nothing changes.
  const std::vector<std::uint8_t> other = filled(4);
  EXPECT_FALSE(texture->updateWithData(std::span(other).first(other.size() - 1)));
  EXPECT_EQ(glPixels(name), filled(3));

  // No context current: kept until the next name() with one.
  scene::RenderContext::clearCurrent();
  ASSERT_TRUE(texture->updateWithData(filled(5)));
  EXPECT_EQ(glPixels(name), filled(3));
  window.renderContext().makeCurrent();
  EXPECT_EQ(texture->name(), name);
  EXPECT_EQ(glPixels(name), filled(5));
}

}  // namespace
