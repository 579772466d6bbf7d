#include "GlyphAtlas.h"

#include <epoxy/gl.h>

#include <random>

#include "DocGLTest.h"

namespace {

using GlyphAtlas = DocGLTest;

struct Placed {
  unsigned texture;
  int x0, y0, x1, y1;  // texels
};

Placed texels(const CGlyphAtlas::Region& r) {
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, r.texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  glBindTexture(GL_TEXTURE_2D, 0);
  return {r.texture, int(std::lround(r.u0 * w)), int(std::lround(r.v0 * h)), int(std::lround(r.u1 * w)),
          int(std::lround(r.v1 * h))};
}

TEST_F(GlyphAtlas, GlyphsNeverTouchAndFullPagesGetSuccessors) {
  std::vector<Placed> placed;
  {
    CGlyphAtlas atlas;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> side(1, 300);
    const std::vector<uint8_t> coverage(300 * 300, 255);
    for (int i = 0; i < 60; ++i) {
      const int w = side(random), h = side(random);
      const Placed p = texels(atlas.Add(w, h, coverage.data()));
      EXPECT_EQ(p.x1 - p.x0, w);
      EXPECT_EQ(p.y1 - p.y0, h);
      EXPECT_GE(p.x0, 1);
      EXPECT_GE(p.y0, 1);
      placed.push_back(p);
    }
    // A glyph larger than a page gets a page of its own.
    const std::vector<uint8_t> wide(2000 * 3, 255);
    const Placed big = texels(atlas.Add(2000, 3, wide.data()));
    EXPECT_EQ(big.x1 - big.x0, 2000);
    EXPECT_GT(atlas.PageCount(), 2u);

    // One texel of padding between any two glyphs of a page: linear filtering never reads a
    // neighbour.
    for (std::size_t i = 0; i < placed.size(); ++i) {
      for (std::size_t j = i + 1; j < placed.size(); ++j) {
        const Placed &a = placed[i], &b = placed[j];
        if (a.texture != b.texture) continue;
        const bool apart = a.x1 + 1 <= b.x0 || b.x1 + 1 <= a.x0 || a.y1 + 1 <= b.y0 || b.y1 + 1 <= a.y0;
        EXPECT_TRUE(apart) << i << " and " << j;
      }
    }
    EXPECT_TRUE(glIsTexture(placed.front().texture));
  }
  // The pages go with the atlas.
  EXPECT_FALSE(glIsTexture(placed.front().texture));
}

}  // namespace
