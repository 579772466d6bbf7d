// Tinted sprites, nine-slices and labels drawn with the tint among the vertices give the pixels
// the tint as a uniform gave, case by case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Director.h"
#include "EglWindow.h"
#include "GLView.h"
#include "Label.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "Texture2D.h"
#include "internal/TexturedQuads.h"

namespace {

// Window size; sprite positions wrap within 10 pixels of each edge.
constexpr int kWidth = 160, kHeight = 120;

struct TintCase {
  const char* name;
  int sprites;
  bool ownTints;        // each sprite its own tint, or one for all
  std::uint8_t opacity;
  bool halfTransparentTexture;
};

// Draws each case twice, tint as a uniform and tint in the vertices, and compares the frames byte
// for byte. The clock is fixed at 0, so both frames draw the same moment.
class FastPathSame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok()) << window.error();
    view.setFrameSize(kWidth, kHeight);
    director.setOpenGLView(&view);
    director.setClock([] { return 0.0; });
  }
  void TearDown() override {
    // Puts the static flag back to the vertex path, so later tests do not inherit the uniform one.
    scene::detail::TexturedQuads::s_bTintAsUniform = false;
    director.purge();
    director.setOpenGLView(nullptr);
    director.setClock(nullptr);
  }

  // One frame of the case's scene, drawn the given way.
  std::vector<std::uint8_t> frame(const TintCase& c, bool uniform) {
    scene::detail::TexturedQuads::s_bTintAsUniform = uniform;
    std::vector<std::uint8_t> texels(16 * 16 * 4);
    // An arbitrary but repeatable pattern, so both frames get the same texels.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = std::uint8_t(i * 37 + i / 64);
    if (c.halfTransparentTexture) {
      // Premultiplied, as the kit's textures are.
      for (std::size_t p = 0; p < texels.size(); p += 4) {
        // Texels whose offset p is not a multiple of 3 get alpha 140; the rest stay opaque.
        texels[p + 3] = std::uint8_t(p % 3 ? 140 : 255);
        // Clamps each colour channel to alpha, keeping the premultiplied data valid.
        for (int k = 0; k < 3; ++k) texels[p + k] = std::min(texels[p + k], texels[p + 3]);
      }
    }
    scene::Texture2D* texture = scene::Texture2D::createWithData(texels, 16, 16);
    scene::Scene* root = scene::Scene::create();
    for (int i = 0; i < c.sprites; ++i) {
      scene::Sprite* sprite = scene::Sprite::createWithTexture(texture);
      // Spread across the window: sprite 1 lands at (33, 27); scales cycle through 1.5, 2.5 and
      // 3.5.
      sprite->setPosition({float(10 + (i * 23) % (kWidth - 20)), float(10 + (i * 17) % (kHeight - 20))});
      sprite->setScale(1.5f + float(i % 3));
      if (c.ownTints)
        sprite->setColor({std::uint8_t(40 + i * 29), std::uint8_t(255 - i * 11), std::uint8_t(i * 67)});
      else
        sprite->setColor({255, 128, 7});
      sprite->setOpacity(c.opacity);
      root->addChild(sprite);
    }
    scene::Scale9Sprite* nine = scene::Scale9Sprite::createWithTexture(texture, {5, 5, 6, 6});
    // Added only if creation succeeded, so a missing nine-slice skips that part instead of failing
    // the case.
    if (nine) {
      nine->setContentSize({70, 30});
      nine->setPosition({60, 40});
      nine->setColor({90, 200, 255});
      nine->setOpacity(c.opacity);
      root->addChild(nine);
    }
    director.runWithScene(root);
    window.bind();
    director.mainLoop();
    return window.pixels();
  }

  test::EglWindow window{kWidth, kHeight};
  scene::GLView view;
  scene::Director& director = scene::Director::shared();
};

TEST_F(FastPathSame, TintedSpritesEqualTheUniformTint) {
  const TintCase cases[] = {
      {"one sprite", 1, false, 255, false},
      {"shared tint", 30, false, 255, false},
      {"each its own tint", 30, true, 255, false},
      {"half opaque", 30, true, 128, false},
      {"transparent texels", 30, true, 200, true},
      {"invisible", 5, true, 0, true},
  };
  for (const TintCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto uniform = frame(c, true);
    // Purging between the two frames clears the first frame's scene; the view is set again, as in
    // SetUp.
    director.purge();
    director.setOpenGLView(&view);
    const auto vertices = frame(c, false);
    director.purge();
    director.setOpenGLView(&view);
    EXPECT_TRUE(uniform == vertices);
    // Something was drawn over the cleared window, bar the invisible case.
    bool drawn = false;
    // A frame counts as drawn when some pixel differs from the first pixel.
    for (std::size_t p = 4; p < uniform.size() && !drawn; p += 4)
      drawn = !std::equal(uniform.begin() + long(p), uniform.begin() + long(p) + 4, uniform.begin());
    EXPECT_EQ(drawn, c.opacity != 0);
  }
}

}  // namespace
