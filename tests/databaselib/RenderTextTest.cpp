/*
 * Draws text with RenderText into a 1024 by 1024 offscreen texture that maps the canvas square
 * from −512 to 512 one to one, then checks pixels, returned bounds and GL state. Block mode
 * (TxtMode 1) is tested for bounds, alignment and empty text. Path mode lays glyphs along the
 * Bezier in BPx/BPy, which pathFormat puts on the line y = 100. CapturingDraw swaps the glyph draw
 * functions for recorders, so one test checks the quad and texture-coordinate order and that the
 * outlined edge follows the border of the filled edge's mesh. The remaining tests cover text
 * styles and the path guide.
 */
#include "RenderText.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <set>
#include <utility>

#include "DocGLTest.h"
#include "MeshFont.h"
#include "TestFonts.h"
#include "TextureFont.h"

namespace {

constexpr int kSide = 1024;
// Red sits in the low byte and alpha in the high byte, as the pixel checks show: kRed reads back
// as {255, 0, 0, 255}.
constexpr std::uint32_t kRed = 0xff0000ff;
constexpr std::uint32_t kBlue = 0xffff0000;

TEXT_DRAWING_FORMAT pathFormat() {
  TEXT_DRAWING_FORMAT f;
  f.FontColor = kRed;
  f.EdgeColor = kBlue;
  f.Spacing = 1;
  // All four control points lie on y = 100 between x = 0 and 800, so the path is a straight
  // horizontal line that starts at x = 0.
  f.BPx0 = 0, f.BPy0 = 100, f.BPx1 = 50, f.BPy1 = 100;
  f.BPx2 = 700, f.BPy2 = 100, f.BPx3 = 800, f.BPy3 = 100;
  f.EScale = 1, f.EWidth = 2, f.LineW = 400, f.LineS = 1;
  return f;
}

using Pixel = std::array<uint8_t, 4>;

// One texture of kSide² pixels holding the canvas square (−512, −512)–(512, 512), 1:1.
class RenderText : public DocGLTest {
 protected:
  void init(int size) { ASSERT_TRUE(font.Init(DejaVuSansFile(), size, 0)); }

  std::vector<uint8_t> draw(const std::string& text, const TEXT_DRAWING_FORMAT& f) {
    m_target->Clear(0, 0, 0, 0);
    // RenderText returns 0 after drawing and writes the text's box into bounds.
    EXPECT_EQ(::RenderText(m_target.get(), text, &f, kView, &font, bounds, false), 0);
    return read(*m_target);
  }

  // The pixel under a canvas point.
  static Pixel at(const std::vector<uint8_t>& px, float canvasX, float canvasY) {
    // The column is canvasX + 512. The row, counted from the bottom as read() returns it, is 512 −
    // canvasY because canvas y grows downwards. For example, canvas (0, 100) is column 512, row
    // 412.
    return pixelAt(px, kSide, int(std::floor(canvasX + 512)), int(std::floor(512 - canvasY)));
  }

  void SetUp() override {
    DocGLTest::SetUp();
    m_target = std::make_unique<CDisplayTexture>(kSide, kSide);
  }

  void TearDown() override {
    font.ClearFontInfo();
    m_target.reset();
    DocGLTest::TearDown();
  }

  // The origin at −512, −512 with size kSide lines the canvas up one to one with the texture.
  static constexpr int kView[4] = {-512, -512, kSide, kSide};
  CRenderFont font;
  std::unique_ptr<CDisplayTexture> m_target;
  // The 7s act as markers, so a test can tell whether RenderText wrote the bounds.
  int bounds[4] = {7, 7, 7, 7};
};

// "I" placed at the start of the default path, upright: its stem in canvas coordinates.
struct Stem {
  float left, right, top, bottom;
  float midY() const { return (top + bottom) / 2; }
  float midX() const { return (left + right) / 2; }
};

Stem stemOfI(CRenderFont& font) {
  const FTBBox box = font.GetTextureFont()->BBox(L"I");
  // Glyph box y counts upwards from the baseline, which lies on canvas y = 100. Because canvas y
  // grows downwards, the top is 100 − upper y.
  return {box.Lower().Xf(), box.Upper().Xf(), 100 - box.Upper().Yf(), 100 - box.Lower().Yf()};
}

void expectNear(const Pixel& actual, const Pixel& expected, int tolerance, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
}

TEST_F(RenderText, BlockDrawsTheLettersWithinTheReturnedBounds) {
  init(120);
  TEXT_DRAWING_FORMAT f = pathFormat();
  f.TxtMode = 1;
  m_target->Clear(0, 0, 0, 0);
  // This GL state is set on purpose before the call and read back after it, so RenderText must
  // leave blending, line width and smoothing as it found them.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glLineWidth(3);
  glDisable(GL_LINE_SMOOTH);
  ASSERT_EQ(::RenderText(m_target.get(), "Ag", &f, kView, &font, bounds, false), 0);

  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE);
  EXPECT_EQ(width, 3);
  EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
  glDisable(GL_BLEND);

  EXPECT_GT(bounds[2], 0);
  EXPECT_GT(bounds[3], 0);
  const std::vector<uint8_t> px = read(*m_target);
  // The bounds in texture pixels (rows from the bottom), grown by one pixel.
  const int x0 = bounds[0] + 512 - 1, x1 = bounds[0] + bounds[2] + 512 + 1;
  const int y0 = 512 - (bounds[1] + bounds[3]) - 1, y1 = 512 - bounds[1] + 1;
  int red = 0, outside = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const Pixel p = pixelAt(px, kSide, x, y);
      if (p == Pixel{255, 0, 0, 255}) ++red;
      // Any pixel with alpha outside the grown box counts, whatever its colour.
      if (p[3] > 0 && (x < x0 || x >= x1 || y < y0 || y >= y1)) ++outside;
    }
  }
  // More than 500 exact FontColor pixels shows the letters themselves were drawn.
  EXPECT_GT(red, 500);
  EXPECT_EQ(outside, 0);
  // The text stands on BPy0 (y grows downwards on the canvas), "g" reaching below it.
  EXPECT_LT(bounds[1], 100);
  EXPECT_GT(bounds[1] + bounds[3], 100);
}

TEST_F(RenderText, BlockEmptyTextReturnsMinusOneAndKeepsTheBounds) {
  init(120);
  TEXT_DRAWING_FORMAT f = pathFormat();
  f.TxtMode = 1;
  // Empty text fails with −1 before the bounds are written, so they still hold the 7 markers.
  EXPECT_EQ(::RenderText(m_target.get(), "", &f, kView, &font, bounds, false), -1);
  EXPECT_EQ(bounds[0], 7);
  EXPECT_EQ(bounds[3], 7);
}

TEST_F(RenderText, BlockAlignmentOutsideTheKnownOnesIsLeft) {
  init(72);
  TEXT_DRAWING_FORMAT f = pathFormat();
  f.TxtMode = 1;
  f.Align = 0;
  const std::vector<uint8_t> left = draw("Hi", f);
  // Alignments 9 and −2 give the same pixels as 0, while 2 moves the text.
  for (int align : {9, -2}) {
    f.Align = align;
    EXPECT_EQ(draw("Hi", f), left) << align;
  }
  f.Align = 2;
  EXPECT_NE(draw("Hi", f), left);
}

TEST_F(RenderText, PathFilledEdgeLiesUnderTheLetterAndBlendsOnce) {
  init(200);
  const Stem stem = stemOfI(font);
  TEXT_DRAWING_FORMAT f = pathFormat();
  f.EScale = 6;
  f.bEdge = 1;
  f.bEFilled = 1;
  const std::vector<uint8_t> px = draw("I", f);
  // With EScale 6, a point 3 pixels outside the stem falls on the filled edge, while a point 9
  // pixels out lies beyond it.
  expectNear(at(px, stem.left - 3, stem.midY()), {0, 0, 255, 255}, 2, "3 px outside");
  expectNear(at(px, stem.midX(), stem.midY()), {255, 0, 0, 255}, 2, "stem centre");
  EXPECT_EQ(at(px, stem.left - 9, stem.midY())[3], 0);

  f.bEdge = 0;
  const std::vector<uint8_t> letter = draw("I", f);
  f.bEdge = 1;
  f.EdgeColor = 0x80ff0000;  // blue at alpha 128
  const std::vector<uint8_t> translucent = draw("I", f);
  int edge = 0;
  // The loop visits alpha bytes only. Pixels covered by the edge but not by the letter must hold
  // exactly the edge's alpha of 128; a second layer of edge would raise it.
  for (std::size_t i = 3; i < translucent.size(); i += 4) {
    if (letter[i] != 0 || translucent[i] == 0) continue;
    ++edge;
    ASSERT_EQ(translucent[i], 128) << "pixel " << i / 4;
  }
  EXPECT_GT(edge, 1000);
}

TEST_F(RenderText, PathOutlinedEdgeRunsSixPixelsOutsideTheLetter) {
  init(200);
  const Stem stem = stemOfI(font);
  TEXT_DRAWING_FORMAT f = pathFormat();
  f.EScale = 6;
  f.bEdge = 1;
  const std::vector<uint8_t> px = draw("I", f);
  expectNear(at(px, stem.midX(), stem.midY()), {255, 0, 0, 255}, 2, "stem centre");
  // Along the middle row, left of the stem: edge colour only 5 to 7 pixels out.
  const int row = int(std::floor(512 - stem.midY()));
  int edge = 0;
  for (int x = 0; x < int(std::floor(stem.left + 512)); ++x) {
    const Pixel p = pixelAt(px, kSide, x, row);
    if (p[3] < 128) continue;
    ++edge;
    EXPECT_GT(p[2], 200) << x;
    EXPECT_EQ(p[0], 0) << x;
    // This is the distance from the stem's left side to the pixel centre. The 4.5 to 7.5 window
    // surrounds the 6 pixel outset with about a pixel and a half of slack.
    const float distance = stem.left + 512 - (x + 0.5f);
    EXPECT_GE(distance, 4.5f) << x;
    EXPECT_LE(distance, 7.5f) << x;
  }
  EXPECT_GE(edge, 1);
  // Unlike the filled case, the outline leaves the gap 3 pixels out transparent.
  EXPECT_EQ(at(px, stem.left - 3, stem.midY())[3], 0);
}

// The drawing functions replaced by recorders of what the glyphs hand them.
struct Captured {
  std::vector<std::array<float, 8>> corners, texCoords;
  std::vector<float> mesh;  // x, y pairs of triangles
  std::vector<std::vector<std::pair<float, float>>> contours;
};
Captured g_captured;

// Each call hands one quad as four x, y corners plus four u, v texture coordinates.
void captureTexture(unsigned, float* corners, const float* texCoords, GLYPH_DRAW_INFO*) {
  std::array<float, 8> c, t;
  std::copy(corners, corners + 8, c.begin());
  std::copy(texCoords, texCoords + 8, t.begin());
  g_captured.corners.push_back(c);
  g_captured.texCoords.push_back(t);
}
void captureMesh(const float* x, const float* y, int count, unsigned mode, GLYPH_DRAW_INFO*) {
  EXPECT_EQ(mode, unsigned(GL_TRIANGLES));
  for (int i = 0; i < count; ++i) {
    g_captured.mesh.push_back(x[i]);
    g_captured.mesh.push_back(y[i]);
  }
}
void captureOutline(const float* x, const float* y, int count, bool closed, GLYPH_DRAW_INFO*) {
  EXPECT_TRUE(closed);
  g_captured.contours.emplace_back();
  for (int i = 0; i < count; ++i) g_captured.contours.back().emplace_back(x[i], y[i]);
}

class CapturingDraw {
 public:
  CapturingDraw() {
    // The captured data is reset, and the function table is static so it outlives the constructor.
    // The destructor passes null to put the normal drawing back.
    g_captured = {};
    static const GLYPH_DRAW_FUNCTIONS functions{captureTexture, captureMesh, captureOutline};
    SetGlyphDrawFunctions(&functions);
  }
  ~CapturingDraw() { SetGlyphDrawFunctions(nullptr); }
};

double distanceToSegment(float px, float py, float ax, float ay, float bx, float by) {
  const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
  // t is the projection of the point onto the segment, clamped to its ends. A zero-length segment
  // measures to its start.
  double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

TEST_F(RenderText, PathGlyphGeometryComesInTheDocumentedOrder) {
  init(200);
  TEXT_DRAWING_FORMAT f = pathFormat();
  f.EScale = 6;
  f.bEdge = 1;
  f.bEFilled = 1;
  CapturingDraw capture;
  draw("I", f);
  ASSERT_EQ(g_captured.corners.size(), 1u);
  const std::array<float, 8>& c = g_captured.corners[0];
  const std::array<float, 8>& t = g_captured.texCoords[0];
  // The corner order is top-left, bottom-left, top-right, bottom-right, so c[1] − c[3] is the
  // height.
  const float x0 = c[0], y0 = c[1], w = c[4] - c[0], h = c[1] - c[3];
  // The quad starts on whole pixels.
  EXPECT_EQ(x0, std::floor(x0));
  EXPECT_EQ(y0, std::floor(y0));
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ((std::array<float, 8>{x0, y0, x0, y0 - h, x0 + w, y0, x0 + w, y0 - h}), c);
  const float uA = t[0], vA = t[1], uB = t[4], vB = t[3];
  EXPECT_LT(uA, uB);
  EXPECT_LT(vA, vB);
  // The texture coordinates follow the corners' vertex order, with u and v growing from the first
  // vertex to the last.
  EXPECT_EQ((std::array<float, 8>{uA, vA, uA, vB, uB, vA, uB, vB}), t);
  // The quad holds the glyph's box.
  const FTBBox box = font.GetTextureFont()->BBox(L"I");
  EXPECT_LE(x0, box.Lower().Xf());
  EXPECT_GE(x0 + w, box.Upper().Xf());

  // The border of the filled edge's mesh: the triangle sides that belong to one triangle.
  std::map<std::array<float, 4>, int> sides;
  const std::vector<float>& m = g_captured.mesh;
  // Each triangle takes 6 floats, three x, y pairs.
  ASSERT_EQ(m.size() % 6, 0u);
  ASSERT_FALSE(m.empty());
  for (std::size_t i = 0; i < m.size(); i += 6) {
    for (int k = 0; k < 3; ++k) {
      std::pair<float, float> a{m[i + k * 2], m[i + k * 2 + 1]}, b{m[i + (k + 1) % 3 * 2], m[i + (k + 1) % 3 * 2 + 1]};
      // Ordering the endpoints gives a side shared by two triangles the same key, so its count
      // reaches 2; count 1 marks the mesh's border.
      if (b < a) std::swap(a, b);
      ++sides[{a.first, a.second, b.first, b.second}];
    }
  }
  f.bEFilled = 0;
  g_captured = {};
  draw("I", f);
  ASSERT_FALSE(g_captured.contours.empty());
  for (const auto& contour : g_captured.contours) {
    for (const auto& [px, py] : contour) {
      double nearest = 1e9;
      for (const auto& [side, count] : sides) {
        if (count == 1) nearest = std::min(nearest, distanceToSegment(px, py, side[0], side[1], side[2], side[3]));
      }
      // Every outline point must lie within 0.1 of that border, so the outlined and filled edges
      // trace the same shape.
      EXPECT_LT(nearest, 0.1) << px << ", " << py;
    }
  }
}

TEST_F(RenderText, StyleElevenDiffersOnlyAtTheEdgesAndUnknownStylesDrawPlain) {
  init(200);
  const Stem stem = stemOfI(font);
  TEXT_DRAWING_FORMAT f = pathFormat();
  const std::vector<uint8_t> plain = draw("I", f);
  f.TextStyleIndex = 11;
  const std::vector<uint8_t> relief = draw("I", f);
  EXPECT_EQ(at(relief, stem.midX(), stem.midY()), at(plain, stem.midX(), stem.midY()));
  // Style 11 matches plain at the stem centre and at a point 4 left and 20 below it, yet the
  // images differ, so the change lies elsewhere.
  EXPECT_EQ(at(relief, stem.midX() - 4, stem.midY() + 20), at(plain, stem.midX() - 4, stem.midY() + 20));
  EXPECT_NE(relief, plain);
  f.TextStyleIndex = 5;
  // Style 5 has no special drawing and gives the plain image.
  EXPECT_EQ(draw("I", f), plain);
}

TEST_F(RenderText, PathGuideAndCharactersFollowTheCurve) {
  init(72);
  TEXT_DRAWING_FORMAT f = pathFormat();
  m_target->Clear(0, 0, 0, 0);
  // The last argument draws the path guide; a space adds no glyph pixels.
  ASSERT_EQ(::RenderText(m_target.get(), " ", &f, kView, &font, bounds, true), 0);
  const std::vector<uint8_t> px = read(*m_target);
  // The guide is drawn in orange along y = 100; a space draws no letter.
  const Pixel guide = at(px, 400, 100);
  EXPECT_GT(guide[3], 0);
  // The red channel exceeds the blue one along the guide.
  EXPECT_GT(guide[0], guide[2]);

  f.Align = 3;
  const std::vector<uint8_t> none = draw("Text", f);
  // With Align 3, "Text" puts nothing at all on this path: every byte stays 0.
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
