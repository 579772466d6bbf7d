#include "TempSign.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

#include "DocGLTest.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

// The kit writes premultiplied: 80 % green, white and orange.
constexpr Rgba kGreen = {0, 204, 0, 204}, kWhite = {204, 204, 204, 204},
               kOrange = {204, 102, 0, 204}, kClear = {0, 0, 0, 0};

bool near(Rgba a, Rgba b) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(int(a[i]) - int(b[i])) > 1) return false;
  }
  return true;
}

std::string str(Rgba c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
         ", " + std::to_string(c[3]) + ")";
}

// A frame (100, 100) – (220, 180) in window points, drawn with blending off into a transparent
// window, so that every pixel holds what was drawn last.
class TempSign : public DocGLTest {
 protected:
  static constexpr int kWidth = 320, kHeight = 240;
  static constexpr skpoint kCorners[4] = {{100, 100}, {220, 100}, {220, 180}, {100, 180}};
  static constexpr skpoint kCentre = {160, 140};
  // Handle id → its centre.
  static constexpr skpoint kHandles[8] = {{100, 100}, {160, 100}, {220, 100}, {220, 140},
                                          {220, 180}, {160, 180}, {100, 180}, {100, 140}};

  TempSign() : DocGLTest(kWidth, kHeight) {}

  void SetUp() override {
    DocGLTest::SetUp();
    window.bind();
    window.clear(0, 0, 0, 0);
    window.renderContext().applyWindowProjection();
    glDisable(GL_BLEND);
  }

  Rgba at(skpoint p) { return window.pixel(int(p.x), int(p.y)); }

  // Whether some pixel within one of (x, y) holds the colour: lines may fall either side.
  bool colourNear(std::vector<uint8_t>& px, int w, int x, int y, Rgba colour) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (near(pixelAt(px, w, x + dx, y + dy), colour)) return true;
      }
    }
    return false;
  }

  CTempSignManagerment sign;
};

TEST_F(TempSign, HandlesHighlightTheChosenOne) {
  for (int id : {-1, 0, 3, 6, 7, 8}) {
    window.clear(0, 0, 0, 0);
    sign.SetTempSign(true, kCorners, kCentre, id);
    EXPECT_TRUE(sign.IsShown());
    EXPECT_EQ(sign.GetHandleID(), id);
    sign.Draw();
    for (int k = 0; k < 8; ++k) {
      const Rgba expected = k == id ? kGreen : kWhite;
      EXPECT_TRUE(near(at(kHandles[k]), expected))
          << "id " << id << ", handle " << k << ": " << str(at(kHandles[k]));
    }
  }
}

TEST_F(TempSign, HandlesAreTenPointSquaresOverAnOrangeFrame) {
  sign.SetTempSign(true, kCorners, kCentre, -1);
  sign.Draw();
  std::vector<uint8_t> px = window.pixels();
  // The handle of corner 0 covers (95, 95) to (105, 105), outlined in orange.
  EXPECT_TRUE(near(pixelAt(px, kWidth, 97, 97), kWhite));
  EXPECT_TRUE(near(pixelAt(px, kWidth, 103, 103), kWhite));
  EXPECT_EQ(pixelAt(px, kWidth, 92, 100), kClear);
  EXPECT_EQ(pixelAt(px, kWidth, 100, 92), kClear);
  EXPECT_TRUE(colourNear(px, kWidth, 95, 100, kOrange));
  EXPECT_TRUE(colourNear(px, kWidth, 105, 98, kOrange));
  // The frame between the handles, and nothing inside it but the circle of radius 8.
  EXPECT_TRUE(colourNear(px, kWidth, 130, 100, kOrange));
  EXPECT_TRUE(colourNear(px, kWidth, 220, 120, kOrange));
  EXPECT_TRUE(colourNear(px, kWidth, 168, 140, kOrange));
  EXPECT_TRUE(colourNear(px, kWidth, 160, 132, kOrange));
  EXPECT_EQ(pixelAt(px, kWidth, 160, 140), kClear);
  EXPECT_EQ(pixelAt(px, kWidth, 130, 120), kClear);
  EXPECT_EQ(pixelAt(px, kWidth, 50, 50), kClear);
}

TEST_F(TempSign, HiddenSignDrawsNothingAndKeepsItsPoints) {
  sign.SetTempSign(true, kCorners, kCentre, 2);
  const skpoint elsewhere[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  sign.SetTempSign(false, elsewhere, {5, 5}, 4);
  EXPECT_FALSE(sign.IsShown());
  EXPECT_EQ(sign.GetHandleID(), -1);
  EXPECT_EQ(sign.GetPoints()[0].x, kCorners[0].x);
  EXPECT_EQ(sign.GetPoints()[4].y, kCentre.y);
  sign.Draw();
  const std::vector<uint8_t> px = window.pixels();
  EXPECT_EQ(px, std::vector<uint8_t>(px.size(), 0));

  CDisplayTexture target(64, 64);
  sign.DrawInto(&target, -32, -32, 64, 64);
  EXPECT_EQ(read(target), solid(64, 64, kClear));
}

// The forced forms draw the points the sign keeps, shown or not.
TEST_F(TempSign, ForcedFormsDrawAHiddenSign) {
  sign.SetTempSign(true, kCorners, kCentre, 2);
  sign.SetTempSign(false, kCorners, kCentre, 2);
  sign.ForceDraw();
  // The handles, none of them highlighted: hiding forgets the handle.
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(near(at(kHandles[k]), kWhite)) << k << ": " << str(at(kHandles[k]));

  const skpoint corners[4] = {{-64, -64}, {64, -64}, {64, 64}, {-64, 64}};
  sign.SetTempSign(true, corners, {0, 0}, 0);
  sign.SetTempSign(false, corners, {0, 0}, 0);
  CDisplayTexture target(256, 256);
  sign.ForceDrawInto(&target, -128, -128, 256, 256);
  std::vector<uint8_t> px = read(target);
  EXPECT_TRUE(colourNear(px, 256, 128, 64, kOrange));
  EXPECT_TRUE(colourNear(px, 256, 192, 128, kOrange));
  sign.ForceDrawInto(nullptr, -128, -128, 256, 256);
}

// The frame alone, its canvas corners mapped into a texture that holds a view of the canvas.
TEST_F(TempSign, FrameIntoATextureFollowsItsView) {
  struct Case {
    int x, y, w, h;
    int left, right, top, bottom;  // the frame in texture pixels, GL rows (y up)
  };
  const Case cases[] = {
      {-128, -128, 256, 256, 64, 192, 192, 64},  // one canvas pixel a texture pixel
      {-256, -256, 512, 512, 96, 160, 160, 96},  // twice the view: half the size
      {-64, -128, 256, 256, 0, 128, 192, 64},    // moved right by 64
  };
  const skpoint corners[4] = {{-64, -64}, {64, -64}, {64, 64}, {-64, 64}};
  for (const Case& c : cases) {
    CDisplayTexture target(256, 256);
    sign.SetTempSign(true, corners, {0, 0}, 0);
    sign.DrawInto(&target, c.x, c.y, c.w, c.h);
    std::vector<uint8_t> px = read(target);
    const int midX = (c.left + c.right) / 2, midY = (c.top + c.bottom) / 2;
    EXPECT_TRUE(colourNear(px, 256, midX, c.top, kOrange)) << c.x << ", " << c.w;
    EXPECT_TRUE(colourNear(px, 256, midX, c.bottom, kOrange)) << c.x << ", " << c.w;
    EXPECT_TRUE(colourNear(px, 256, c.right, midY, kOrange)) << c.x << ", " << c.w;
    if (c.left > 0) {
      EXPECT_TRUE(colourNear(px, 256, c.left, midY, kOrange)) << c.x << ", " << c.w;
    }
    // No handles and no circle.
    EXPECT_EQ(pixelAt(px, 256, c.right - 3, c.top - 3), kClear) << c.x << ", " << c.w;
    EXPECT_EQ(pixelAt(px, 256, midX, midY), kClear) << c.x << ", " << c.w;
    EXPECT_EQ(pixelAt(px, 256, midX + 8, midY), kClear) << c.x << ", " << c.w;
  }
}

}  // namespace
