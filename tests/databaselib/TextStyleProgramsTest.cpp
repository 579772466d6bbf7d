/*
 * Checks the shader programs that colour text coverage. The first display texture registers three
 * shared objects, a default filter and text styles 0 and 11, and later textures add none.
 * drawGlyph draws a coverage texture through a style's program into a cleared target with blending
 * off and reads the pixels back. Style 0 is checked as colour times coverage on an alpha ramp.
 * Style 11 is compared with style 0 on a square: it matches far from the edges and differs near
 * them.
 */
#include "TextStylePrograms.h"

#include <epoxy/gl.h>

#include "DocGLTest.h"
#include "GLState.h"
#include "Program.h"
#include "RenderTexture.h"

namespace {

using TextStylePrograms = DocGLTest;

// Draws the coverage texture 1:1 into the target with a text style and a straight colour.
std::vector<uint8_t> drawGlyph(CDisplayTexture& target, CTexture2D& coverage, int style,
                               std::array<float, 4> colour) {
  // Clearing first leaves any pixel the strip does not reach at zero.
  target.Clear(0, 0, 0, 0);
  std::shared_ptr<scene::Program> program = GetTextStyleProgram(style);
  EXPECT_NE(program, nullptr);
  const float w = float(coverage.GetWidth()), h = float(coverage.GetHeight());
  // Two triangles over (0, 0) to (w, h) with texture coordinates 0 to 1 put each coverage texel on
  // one target pixel when the target has the coverage's size, as in every call here.
  const float positions[] = {0, 0, w, 0, 0, h, w, h};
  const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
  scene::RenderTexture& rt = *target.GetRenderTexture();
  rt.begin();
  // With blending off, each pixel is the program's output alone, not mixed with the cleared
  // target.
  glDisable(GL_BLEND);
  program->use();
  program->setBuiltinUniforms();
  program->setUniform(program->uniformLocation("u_color"), colour);
  scene::gl::bindTexture2D(coverage.GetTextureName());
  scene::gl::drawArrays(GL_TRIANGLE_STRIP, positions, texCoords);
  rt.end();
  return DocGLTest::read(target);
}

TEST_F(TextStylePrograms, FirstDisplayTextureOfAnOwnerMakesTheSharedObjects) {
  CSKContextInfo* registry = CSKContextInfo::GetInstance();
  // The registry must start empty; the counts below assume no display texture has been made yet in
  // this test.
  EXPECT_EQ(registry->GetObjectCount(), 0u);
  CDisplayTexture first(4, 4);
  EXPECT_NE(registry->FindObject(kSharedDefaultFilter), nullptr);
  EXPECT_NE(registry->FindObject(kSharedTextStyle0), nullptr);
  EXPECT_NE(registry->FindObject(kSharedTextStyle11), nullptr);
  EXPECT_EQ(registry->GetObjectCount(), 3u);
  CDisplayTexture second(4, 4);
  CTexture2D texture(4, 4);
  // A second display texture and a plain CTexture2D add no further objects.
  EXPECT_EQ(registry->GetObjectCount(), 3u);

  for (int style : {0, 11}) {
    std::shared_ptr<scene::Program> program = GetTextStyleProgram(style);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->isLinked()) << style;
    EXPECT_NE(program->uniformLocation("u_color"), -1) << style;
  }
  // Only styles 0 and 11 have programs; style 1 gives null.
  EXPECT_EQ(GetTextStyleProgram(1), nullptr);
}

TEST_F(TextStylePrograms, PlainStyleIsTheColourTimesCoverage) {
  std::vector<uint8_t> ramp(256 * 4, 0);
  // Only the alpha byte is set, to the column index, so coverage runs from 0 to 255 along the row.
  for (int x = 0; x < 256; ++x) ramp[size_t(x) * 4 + 3] = uint8_t(x);
  CTexture2D coverage(ramp.data(), 256, 1);
  CDisplayTexture target(256, 1);
  const std::vector<uint8_t> px = drawGlyph(target, coverage, 0, {1, 0, 0, 1});
  for (int x = 0; x < 256; ++x) {
    const auto p = pixelAt(px, 256, x, 0);
    // With red (1, 0, 0, 1), column x reads (x, 0, 0, x) within 2: the colour scaled by coverage,
    // premultiplied.
    EXPECT_NEAR(p[0], x, 2) << x;
    EXPECT_EQ(p[1], 0) << x;
    EXPECT_EQ(p[2], 0) << x;
    EXPECT_NEAR(p[3], x, 2) << x;
  }
}

TEST_F(TextStylePrograms, ReliefLightsEdgesAndLeavesFlatAreas) {
  // A square of full coverage in the middle of nothing.
  std::vector<uint8_t> square(32 * 32 * 4, 0);
  for (int y = 8; y < 24; ++y) {
    for (int x = 8; x < 24; ++x) square[(size_t(y) * 32 + x) * 4 + 3] = 255;
  }
  CTexture2D coverage(square.data(), 32, 32);
  CDisplayTexture target(32, 32);
  const std::array<float, 4> grey = {0.5f, 0.5f, 0.5f, 1};
  const std::vector<uint8_t> plain = drawGlyph(target, coverage, 0, grey);
  const std::vector<uint8_t> relief = drawGlyph(target, coverage, 11, grey);

  // Pixel (16, 16) is 8 pixels inside the square and (2, 2) is 6 pixels outside it. Relief equals
  // plain at both, so the difference of at least 10 found below must lie near the edges.
  EXPECT_EQ(pixelAt(relief, 32, 16, 16), pixelAt(plain, 32, 16, 16));  // inside
  EXPECT_EQ(pixelAt(relief, 32, 2, 2), pixelAt(plain, 32, 2, 2));      // outside
  int biggest = 0;
  for (size_t i = 0; i < plain.size(); ++i) biggest = std::max(biggest, std::abs(relief[i] - plain[i]));
  EXPECT_GE(biggest, 10);
}

}  // namespace
