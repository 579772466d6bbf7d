// Runs with force_gl_names_reuse=true: Mesa then hands freed texture names out again, which is
// when a stale binding cache would send an upload to the wrong texture.

#include "CTexture2d.h"

#include "DocGLTest.h"

namespace {

using TextureReinit = DocGLTest;

constexpr std::array<uint8_t, 4> kGreen = {0, 255, 0, 255};

// Uploads green, draws it over a red target and reads the target back.
std::vector<uint8_t> drawGreen(CTexture2D& texture, int w, int h) {
  texture.SetPixels(DocGLTest::solid(w, h, kGreen).data(), w, h);
  CDisplayTexture target(w, h);
  target.Clear(255, 0, 0, 255);
  target.DrawTexture2D(&texture, 0, 0, float(w), float(h), 1, 1, false);
  std::vector<uint8_t> px(size_t(w) * h * 4);
  target.ReadPixels(px.data(), nullptr);
  return px;
}

TEST_F(TextureReinit, ReinitialisedAtANewSize) {
  CTexture2D texture(8, 8);
  drawGreen(texture, 8, 8);
  EXPECT_EQ(texture.InitTexture(16, 4), 0);
  EXPECT_EQ(texture.GetWidth(), 16);
  EXPECT_EQ(texture.GetHeight(), 4);
  EXPECT_EQ(drawGreen(texture, 16, 4), solid(16, 4, kGreen));
}

TEST_F(TextureReinit, MadeRightAfterAnotherWasDestroyed) {
  unsigned oldName = 0;
  {
    CTexture2D first(8, 8);
    drawGreen(first, 8, 8);
    oldName = first.GetTextureName();
  }
  CTexture2D second(8, 8);
  ASSERT_EQ(second.GetTextureName(), oldName) << "GL did not reuse the name: the case is not shown";
  EXPECT_EQ(drawGreen(second, 8, 8), solid(8, 8, kGreen));
}

}  // namespace
