// Text drawn through the glyph batch against glyph by glyph: the same pixels and bounds, case by
// case, with the batch drawing in fewer draw calls where it gathers.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DisplayTexture.h"
#include "FastPathSame.h"
#include "GLState.h"
#include "GlyphBatch.h"
#include "RenderText.h"
#include "TestFonts.h"

namespace {

constexpr int kSide = 2048;
// Tall enough for the block of large letters that spills into a second atlas page.
constexpr int kView[4] = {-100, -1850, kSide, kSide};

struct TextCase {
  const char* name;
  std::string text;
  int size;
  int mode;            // 0 path, 1 block
  int edge;            // 0 none, 1 filled, 2 outlined
  float edgeScale;
  const float* path;   // the eight coordinates of the Bézier points
  int align;
  int style;
  std::uint32_t fontColour, edgeColour;
  int lineWidth;
};

constexpr float kStraight[8] = {0, 100, 50, 100, 700, 100, 800, 100};
// Doubles back on itself: letters and edges of the second half cross those of the first.
constexpr float kSharpTurn[8] = {0, 100, 900, 100, -100, -150, 800, -150};
constexpr float kShort[8] = {0, 0, 30, 20, 60, 20, 90, 0};
constexpr std::uint32_t kGreen = 0xff208060, kBlack = 0xff000000;
constexpr std::uint32_t kHalfRed = 0x800000ff, kHalfBlue = 0x80ff0000;

const std::string kSentence = "The quick brown fox jumps over the lazy dog";
// Enough different large letters to fill an atlas page and start the next one.
const std::string kManyLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

TEXT_DRAWING_FORMAT formatOf(const TextCase& c) {
  TEXT_DRAWING_FORMAT f;
  f.FontColor = c.fontColour;
  f.EdgeColor = c.edgeColour;
  f.TxtMode = c.mode;
  f.Spacing = 1;
  f.BPx0 = c.path[0], f.BPy0 = c.path[1], f.BPx1 = c.path[2], f.BPy1 = c.path[3];
  f.BPx2 = c.path[4], f.BPy2 = c.path[5], f.BPx3 = c.path[6], f.BPy3 = c.path[7];
  f.bEdge = c.edge != 0;
  f.bEFilled = c.edge == 1;
  f.EScale = c.edgeScale;
  f.EWidth = 2;
  f.Align = c.align;
  f.LineW = c.lineWidth;
  f.LineS = 1;
  f.TextStyleIndex = c.style;
  return f;
}

struct Drawn {
  int result;
  int bounds[4];
  std::vector<std::uint8_t> pixels;
  std::uint64_t draws;
};

// Draws one case into a texture of its own, glyph by glyph or batched.
class TextTarget {
 public:
  TextTarget() : m_target(std::make_unique<CDisplayTexture>(kSide, kSide)) {}
  ~TextTarget() {
    CGlyphBatch::s_bBatchGlyphs = true;
    font.ClearFontInfo();
  }

  Drawn draw(const TextCase& c, bool batched) {
    CGlyphBatch::s_bBatchGlyphs = batched;
    const TEXT_DRAWING_FORMAT f = formatOf(c);
    m_target->Clear(0, 0, 0, 0);
    Drawn drawn{0, {-7, -7, -7, -7}, std::vector<std::uint8_t>(std::size_t(kSide) * kSide * 4), 0};
    const std::uint64_t before = scene::gl::drawCount();
    drawn.result = ::RenderText(m_target.get(), c.text, &f, kView, &font, drawn.bounds, false);
    drawn.draws = scene::gl::drawCount() - before;
    EXPECT_EQ(m_target->ReadPixels(drawn.pixels.data(), nullptr), 0);
    CGlyphBatch::s_bBatchGlyphs = true;
    return drawn;
  }

  CRenderFont font;

 private:
  std::unique_ptr<CDisplayTexture> m_target;
};

std::size_t coveredPixels(const std::vector<std::uint8_t>& px) {
  std::size_t n = 0;
  for (std::size_t i = 3; i < px.size(); i += 4) n += px[i] != 0;
  return n;
}

TEST_F(FastPathSame, TextDrawnThroughTheGlyphBatchEqualsGlyphByGlyph) {
  const TextCase cases[] = {
      {"path without edges", kSentence, 16, 0, 0, 2, kStraight, 0, 0, kGreen, kBlack, 800},
      {"filled edges, outset 1", kSentence, 16, 0, 1, 1, kStraight, 0, 0, kGreen, kBlack, 800},
      {"filled edges, outset 2", kSentence, 16, 0, 1, 2, kStraight, 0, 0, kGreen, kBlack, 800},
      {"filled edges, outset 6, large", kSentence, 60, 0, 1, 6, kStraight, 0, 0, kGreen, kBlack, 800},
      {"translucent letters over translucent edges", kSentence, 40, 0, 1, 3, kStraight, 0, 0, kHalfRed,
       kHalfBlue, 800},
      {"sharp turn, letters crossing", kSentence + kSentence, 40, 0, 1, 4, kSharpTurn, 0, 0, kHalfRed,
       kHalfBlue, 800},
      {"text longer than the path", kSentence, 24, 0, 1, 2, kShort, 0, 0, kGreen, kBlack, 800},
      {"centred", "centre", 40, 0, 1, 2, kStraight, 1, 0, kGreen, kBlack, 800},
      {"right-aligned", "right", 40, 0, 1, 2, kStraight, 2, 0, kGreen, kBlack, 800},
      {"right-to-left letters", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d", 40, 0, 1,
       2, kStraight, 0, 0, kGreen, kBlack, 800},
      {"relief style with edges", kSentence, 40, 0, 1, 2, kStraight, 0, 11, kGreen, kBlack, 800},
      {"style without a program draws plain", kSentence, 40, 0, 1, 2, kStraight, 0, 5, kGreen, kBlack, 800},
      {"block, letters over two atlas pages", kManyLetters, 200, 1, 0, 2, kStraight, 0, 0, kGreen, kBlack, 900},
      {"outlined edges between the letters", kSentence, 40, 0, 2, 2, kStraight, 0, 0, kHalfRed, kHalfBlue,
       800},
      {"block, several lines", kSentence + "\n" + kSentence, 30, 1, 0, 2, kStraight, 0, 0, kGreen, kBlack,
       300},
      {"block, relief", kSentence, 30, 1, 0, 2, kStraight, 2, 11, kGreen, kBlack, 400},
      {"empty text", "", 16, 0, 1, 2, kStraight, 0, 0, kGreen, kBlack, 800},
      {"only spaces", "     ", 16, 0, 1, 2, kStraight, 0, 0, kGreen, kBlack, 800},
  };
  TextTarget target;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(target.font.Init(DejaVuSansFile(), c.size, 0));
    // Glyph by glyph first, so that both draw from the same atlas places.
    const Drawn plain = target.draw(c, false);
    const Drawn batched = target.draw(c, true);
    EXPECT_EQ(batched.result, plain.result);
    EXPECT_EQ(std::vector<int>(batched.bounds, batched.bounds + 4),
              std::vector<int>(plain.bounds, plain.bounds + 4));
    EXPECT_TRUE(batched.pixels == plain.pixels) << "pixels differ";
    const bool inks = c.text.find_first_not_of(' ') != std::string::npos;
    EXPECT_EQ(coveredPixels(plain.pixels) > 0, inks);
    if (inks && c.edge != 2) {
      EXPECT_LT(batched.draws, plain.draws);
    }
  }
}

}  // namespace
