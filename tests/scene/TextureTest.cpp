/*
 * Checks that Texture2D refuses pixel data whose sides or byte count do not match, with a
 * "refused" message on stderr, and accepts a correct 4 × 4 block without a GL context. A second
 * test checks that font lookup splits family and style names.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AutoreleasePool.h"
#include "Texture2D.h"
#include "internal/FontFace.h"

TEST(SceneTexture, DataOfTheWrongSizeIsRefused) {
  const std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
  struct Case {
    int w, h;
    std::size_t bytes;
  };
  // Each case has a side below 1 or fewer than w × h × 4 bytes: 63 of 64, or 64 of 65540.
  for (const Case c : {Case{0, 4, 64}, Case{4, -1, 64}, Case{4, 4, 63}, Case{16385, 1, 64}}) {
    testing::internal::CaptureStderr();
    scene::Texture2D* texture = scene::Texture2D::createWithData(std::span(pixels).first(c.bytes), c.w, c.h);
    EXPECT_EQ(texture, nullptr) << c.w << "x" << c.h << " from " << c.bytes;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
  }
  scene::Texture2D* texture = scene::Texture2D::createWithData(pixels, 4, 4);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->contentSize(), (scene::Size{4, 4}));
  EXPECT_EQ(texture->name(), 0u);  // no GL context: uploaded at the first draw
  scene::AutoreleasePool::shared().drain();
}

TEST(SceneFonts, FamilyStyleNamesAreSplitBeforeMatching) {
  // Family and style separated by a hyphen map to the style's own file.
  EXPECT_TRUE(scene::detail::findFontFile("DejaVu Sans").ends_with("/DejaVuSans.ttf"));
  EXPECT_TRUE(scene::detail::findFontFile("DejaVu Sans-Bold").ends_with("/DejaVuSans-Bold.ttf"));
}
