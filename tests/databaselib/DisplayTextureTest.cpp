/*
 * Tests the GL render-target texture. It covers clearing it, drawing plain textures and other
 * render targets into it, reading pixels back, and drawing it to the window. Read-backs come
 * bottom row first with GL's bottom-left origin, while drawing rectangles and window checks count
 * from the top, so several tests pin the flip between the two. One test runs every drawing call
 * from three starting blend states and checks the state is put back each time. The last tests
 * cover power-of-two sizes and the scratch texture shared per current canvas.
 */
#include "DisplayTexture.h"

#include <epoxy/gl.h>

#include <functional>
#include <string>

#include "DocGLTest.h"
#include "ImageFilter.h"

namespace {

using DisplayTexture = DocGLTest;
using Rgba = std::array<uint8_t, 4>;

constexpr Rgba kRed = {255, 0, 0, 255}, kBlue = {0, 0, 255, 255}, kClear = {0, 0, 0, 0};

TEST_F(DisplayTexture, ClearFillsExactly) {
  CDisplayTexture target(16, 8);
  // A texture that has just been made reads back fully transparent.
  EXPECT_EQ(read(target), solid(16, 8, kClear));  // transparent when made
  target.Clear(255, 255, 255, 255);
  EXPECT_EQ(read(target), solid(16, 8, {255, 255, 255, 255}));
  target.Clear(0, 0, 0, 0);
  EXPECT_EQ(read(target), solid(16, 8, kClear));
}

TEST_F(DisplayTexture, DrawRectanglesFromTheTopReadBackBottomRowFirst) {
  CDisplayTexture target(8, 4);
  CTexture2D red(solid(8, 1, kRed).data(), 8, 1);
  // Drawn at y 0, the top, this row reads back as buffer row 3, the last one.
  target.DrawTexture2D(&red, 0, 0, 8, 1, 1, 1, false);  // the top row

  // The read-back needs 8 × 4 × 4 bytes. The extra 16 guard bytes must stay 0xAB.
  std::vector<uint8_t> buffer(8 * 4 * 4 + 16, 0xAB);
  ASSERT_EQ(target.ReadPixels(buffer.data(), nullptr), 0);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(pixelAt(buffer, 8, 5, y), y == 3 ? kRed : kClear) << "row " << y;
  }
  for (size_t i = 8 * 4 * 4; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB) << "guard byte " << i;

  // A rectangle is in GL coordinates of the texture, origin bottom-left.
  std::vector<uint8_t> part(2 * 2 * 4);
  // x 3, y 2, 2 × 2 in GL rows: part row 0 is GL row 2, still clear, and part row 1 is GL row 3,
  // the red top row.
  const scene::PixelRect rect{3, 2, 2, 2};
  ASSERT_EQ(target.ReadPixels(part.data(), &rect), 0);
  EXPECT_EQ(pixelAt(part, 2, 0, 0), kClear);
  EXPECT_EQ(pixelAt(part, 2, 1, 1), kRed);
  // A zero width is rejected with −1.
  const scene::PixelRect empty{0, 0, 0, 4};
  EXPECT_EQ(target.ReadPixels(part.data(), &empty), -1);
}

TEST_F(DisplayTexture, DrawTexture2DCopiesOrComposites) {
  CDisplayTexture target(4, 4);
  CTexture2D halfRed(solid(4, 4, {128, 0, 0, 128}).data(), 4, 4);

  target.Clear(255, 255, 255, 255);
  target.DrawTexture2D(&halfRed, 0, 0, 4, 4, 1, 1, false);
  // Without blending, the source replaces the white target exactly.
  EXPECT_EQ(read(target), solid(4, 4, {128, 0, 0, 128}));

  target.Clear(255, 255, 255, 255);
  target.DrawTexture2D(&halfRed, 0, 0, 4, 4, 1, 1, true);
  // Blending over white gives red 128 + 255 × (1 − 128/255) = 255, green and blue 255 × 127/255 =
  // 127, and alpha 255.
  const Rgba over = pixelAt(read(target), 4, 1, 1);
  EXPECT_EQ(over[0], 255);
  EXPECT_NEAR(over[1], 127, 1);
  EXPECT_NEAR(over[2], 127, 1);
  EXPECT_EQ(over[3], 255);
}

TEST_F(DisplayTexture, ComposingAppliesTheSourcesFilterAndTransform) {
  CDisplayTexture source(8, 8), target(16, 16);
  source.Clear(200, 100, 0, 200);
  CImageFilter invert(kImageAlgorithmNegative);
  // The filter takes each colour as alpha minus itself: 200 − 200 = 0, 200 − 100 = 100 and 200 − 0
  // = 200. That is the expected pixel.
  source.SetFilter(&invert, 1.0f);
  // Shifted 8 pixels right by the transform: lands in the right half.
  const AFFINE_TRANSFORM shift = AffineTranslate(AffineIdentity(), 8, 0);
  target.DrawTexture(&source, 0, 0, 8, 8, 1, 1, &shift);
  source.SetFilter(nullptr, 1.0f);
  const std::vector<uint8_t> px = read(target);
  // Top-left 8 × 8 of the target, shifted right: GL rows 8..15, columns 8..15.
  EXPECT_EQ(pixelAt(px, 16, 12, 12), (Rgba{0, 100, 200, 200}));
  EXPECT_EQ(pixelAt(px, 16, 4, 12), kClear);
  EXPECT_EQ(pixelAt(px, 16, 12, 4), kClear);
}

// The source as the window shows it: blue with a red top half.
class DisplayTextureOnWindow : public DocGLTest {
 protected:
  void SetUp() override {
    DocGLTest::SetUp();
    source = std::make_unique<CDisplayTexture>(16, 16);
    red = std::make_unique<CTexture2D>(solid(16, 8, kRed).data(), 16, 8);
    source->Clear(0, 0, 255, 255);
    source->DrawTexture2D(red.get(), 0, 0, 16, 8, 1, 1, false);
    // The window is bound and cleared to transparent before each test, so any pixel not drawn
    // reads as kClear.
    window.bind();
    window.clear(0, 0, 0, 0);
    window.renderContext().applyWindowProjection();
  }
  // The textures are released before the base fixture tears down.
  void TearDown() override {
    red.reset();
    source.reset();
    DocGLTest::TearDown();
  }

  // The window's pixel at (x, y) from its top-left.
  Rgba windowPixel(int x, int y) { return window.pixel(x, kWindowHeight - 1 - y); }

  std::unique_ptr<CDisplayTexture> source;
  std::unique_ptr<CTexture2D> red;
};

TEST_F(DisplayTextureOnWindow, DrawToScreenShowsTheTextureUpright) {
  // The rectangle spans x 10 to 50 and y 20 to 50 from the top. y 22 falls in the red top half and
  // y 47 in the blue lower half. The points 2 pixels outside each edge must stay clear.
  source->DrawToScreen(10, 20, 40, 30, 0, 1, 0, 1, nullptr);
  EXPECT_EQ(windowPixel(30, 22), kRed);
  EXPECT_EQ(windowPixel(30, 47), kBlue);
  EXPECT_EQ(windowPixel(30, 18), kClear);
  EXPECT_EQ(windowPixel(8, 30), kClear);
  EXPECT_EQ(windowPixel(52, 30), kClear);
  EXPECT_EQ(windowPixel(30, 52), kClear);
}

TEST_F(DisplayTextureOnWindow, DrawToScreenTakesTFromTheTopAndATransform) {
  // t 0.5..1 is the lower, blue half, stretched over the rectangle; shifted 100 to the right.
  const AFFINE_TRANSFORM shift = AffineTranslate(AffineIdentity(), 100, 0);
  // The lower half alone fills the rectangle, so both rows read blue. The shift moves it to x 110
  // to 150, leaving the unshifted spot clear.
  source->DrawToScreen(10, 20, 40, 30, 0, 1, 0.5f, 1, &shift);
  EXPECT_EQ(windowPixel(130, 22), kBlue);
  EXPECT_EQ(windowPixel(130, 47), kBlue);
  EXPECT_EQ(windowPixel(30, 30), kClear);
}

TEST_F(DisplayTextureOnWindow, DrawShowsTheTextureUprightToo) {
  source->Draw(10, 20, 40, 30);
  EXPECT_EQ(windowPixel(30, 22), kRed);
  EXPECT_EQ(windowPixel(30, 47), kBlue);
  source->DrawInRect(100, 20, 40, 30, 1, 0.5f);  // the lower half of the texture only
  EXPECT_EQ(windowPixel(120, 22), kBlue);
}

// Every drawing call puts back the blend flag and all four factors it found.
TEST_F(DisplayTextureOnWindow, BlendStateIsRestored) {
  CDisplayTexture other(16, 16);
  const std::vector<std::pair<std::string, std::function<void()>>> operations = {
      {"Clear", [&] { other.Clear(1, 2, 3, 4); }},
      {"DrawTexture", [&] { other.DrawTexture(source.get(), 0, 0, 16, 16, 1, 1, nullptr); }},
      {"DrawTexture2D blended", [&] { other.DrawTexture2D(red.get(), 0, 0, 4, 4, 1, 1, true); }},
      {"DrawTexture2D copied", [&] { other.DrawTexture2D(red.get(), 0, 0, 4, 4, 1, 1, false); }},
      {"ReadPixels", [&] { read(other); }},
      {"DrawToScreen", [&] { source->DrawToScreen(0, 0, 8, 8, 0, 1, 0, 1, nullptr); }},
      {"Draw", [&] { source->Draw(0, 0, 8, 8); }},
  };
  struct Start {
    const char* name;
    bool enabled;
    GLenum src, dst, srcAlpha, dstAlpha;
  };
  // The first start has blending off and different RGB and alpha factors. A call that only
  // restores the enable flag, or sets both factor pairs together, would therefore be caught.
  const Start starts[] = {
      {"off, separate factors", false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO},
      {"SRC_ALPHA/ONE_MINUS_SRC_ALPHA", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
       GL_ONE_MINUS_SRC_ALPHA},
      {"ONE/ZERO", true, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
  };
  for (const Start& s : starts) {
    for (const auto& [name, operation] : operations) {
      // The start state is set again before each operation, so one call's leftovers cannot hide
      // another's.
      if (s.enabled) glEnable(GL_BLEND); else glDisable(GL_BLEND);
      glBlendFuncSeparate(s.src, s.dst, s.srcAlpha, s.dstAlpha);
      operation();
      GLint src = 0, dst = 0, srcAlpha = 0, dstAlpha = 0;
      glGetIntegerv(GL_BLEND_SRC_RGB, &src);
      glGetIntegerv(GL_BLEND_DST_RGB, &dst);
      glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
      glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
      EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, s.enabled) << name << " from " << s.name;
      EXPECT_EQ(GLenum(src), s.src) << name << " from " << s.name;
      EXPECT_EQ(GLenum(dst), s.dst) << name << " from " << s.name;
      EXPECT_EQ(GLenum(srcAlpha), s.srcAlpha) << name << " from " << s.name;
      EXPECT_EQ(GLenum(dstAlpha), s.dstAlpha) << name << " from " << s.name;
    }
  }
  // Blending is left off for the tests that follow.
  glDisable(GL_BLEND);
}

TEST_F(DisplayTexture, PowerOfTwoSizes) {
  // Each size goes up to the next power of two, with 2 as the least: 0 and 1 give 2, 3 gives 4 and
  // 65 gives 128.
  const std::pair<int, int> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {4096, 4096}};
  for (const auto& [size, pot] : cases) {
    CDisplayTexture wide(size, 1), tall(1, size);
    EXPECT_EQ(wide.GetPOTWidth(), pot) << size;
    EXPECT_EQ(tall.GetPOTHeight(), pot) << size;
  }
}

TEST_F(DisplayTexture, ScratchTextureIsOnePerCanvas) {
  CDisplayTexture* scratch = CDisplayTexture::GetSharedScratchTexture();
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch->GetWidth(), 4096);
  EXPECT_EQ(scratch->GetHeight(), 4096);
  EXPECT_EQ(CDisplayTexture::GetSharedScratchTexture(), scratch);

  int second = 0;
  CSKContextInfo* registry = CSKContextInfo::GetInstance();
  // Making another canvas current must yield a different scratch texture.
  registry->SetCurrentCanvas(&second);
  CDisplayTexture* secondScratch = CDisplayTexture::GetSharedScratchTexture();
  EXPECT_NE(secondScratch, scratch);
  testing::internal::CaptureStdout();
  // Removing that canvas prints to stdout, which is captured to keep test output quiet. Afterwards
  // the first canvas's scratch is returned again.
  registry->RemoveCanvas(&second);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(CDisplayTexture::GetSharedScratchTexture(), scratch);
}

}  // namespace
