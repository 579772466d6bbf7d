/*
 * Checks that CRenderFont loads a face from a path at a given pixel size and encoding, and that a
 * failed Init leaves it empty. Each font is first loaded with the bundled DejaVu Sans file and
 * then probed through its texture font's glyph boxes. The same tests cover sizes outside 1 to
 * 4096, encodings that have passed through a float, and the outset threshold. The DefaultFont
 * cases check how the default font file is chosen: from defaultfont.txt under the resource root,
 * else the sans-serif match, unless a host has set one with SetDefaultFontFile.
 */
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "RenderFont.h"
#include "Resources.h"
#include "TempDir.h"
#include "TestFonts.h"
#include "TextureFont.h"

namespace {

TEST(RenderFont, LoadsDejaVuSansAtItsSize) {
  CRenderFont font;
  EXPECT_FALSE(font.HasFonts());
  EXPECT_EQ(font.GetFaceSize(), 0);
  // The last argument is the encoding; 0 is reported back as 0.
  ASSERT_TRUE(font.Init(DejaVuSansFile(), 72, 0));
  EXPECT_TRUE(font.HasFonts());
  EXPECT_EQ(font.GetPath(), DejaVuSansFile());
  EXPECT_EQ(font.GetFaceSize(), 72);
  EXPECT_EQ(font.GetEncoding(), 0);
  EXPECT_FLOAT_EQ(font.GetOutset(), 1.0f);
  // A 72 pixel "T" wider than 20 pixels shows the face was really scaled to the requested size.
  EXPECT_GT(font.GetTextureFont()->BBox(L"T").Upper().Xf(), 20);

  font.ClearFontInfo();
  EXPECT_FALSE(font.HasFonts());
  EXPECT_EQ(font.GetPath(), "");
}

TEST(RenderFont, RefusesWhatIsNotARegularFontFileAtOnce) {
  test::TempDir dir;
  const std::string fifo = (dir / "pipe").string();
  // The FIFO has no writer, so any blocking open would stall here; the time check below catches
  // that.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = (dir / "notafont.ttf").string();
  std::ofstream(text) << "not a font";
  const auto started = std::chrono::steady_clock::now();
  // The candidates are a missing file, a directory, the FIFO and a text file with a font
  // extension. Each font first loads successfully, so the checks also show that a failed Init
  // drops the font it held.
  for (const std::string& path : {(dir / "missing.ttf").string(), dir.path().string(), fifo, text}) {
    CRenderFont font;
    ASSERT_TRUE(font.Init(DejaVuSansFile(), 72, 0));
    EXPECT_FALSE(font.Init(path, 72, 0)) << path;
    EXPECT_FALSE(font.HasFonts()) << path;
    EXPECT_EQ(font.GetPath(), "") << path;
  }
  // A FIFO opened for reading would wait for a writer forever.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(RenderFont, RefusesSizesOutOfRange) {
  CRenderFont font;
  // 4097 lies just above 4096, the largest size accepted below; 0 and negative sizes fail as well.
  for (int size : {5000, 4097, 0, -3}) {
    EXPECT_FALSE(font.Init(DejaVuSansFile(), size, 0)) << size;
    EXPECT_FALSE(font.HasFonts()) << size;
  }
  EXPECT_TRUE(font.Init(DejaVuSansFile(), 4096, 0));
}

TEST(RenderFont, ReInitOnTheSamePathRebuildsTheFonts) {
  CRenderFont font;
  ASSERT_TRUE(font.Init(DejaVuSansFile(), 72, 0));
  const float at72 = font.GetTextureFont()->BBox(L"T").Upper().Xf();
  ASSERT_TRUE(font.Init(DejaVuSansFile(), 144, 0));
  EXPECT_EQ(font.GetFaceSize(), 144);
  // Doubling the size from 72 to 144 should double the glyph width within a pixel, so Init on an
  // unchanged path rebuilds at the new size.
  EXPECT_NEAR(font.GetTextureFont()->BBox(L"T").Upper().Xf(), 2 * at72, 1);
}

TEST(RenderFont, EncodingRoundedThroughAFloatSelectsTheExactMap) {
  const int unicode = int(FT_ENCODING_UNICODE);  // 0x756E6963
  struct Case {
    int given, reported;
  };
  // Near 2^30 a float keeps multiples of 128, so 0x756E6963 stored as a float becomes 0x756E6980.
  // Both the rounded and the exact value must end up reporting the exact constant.
  for (const Case c : {Case{0x756E6980, unicode}, Case{unicode, unicode}}) {
    CRenderFont font;
    ASSERT_TRUE(font.Init(DejaVuSansFile(), 72, c.given));
    EXPECT_EQ(font.GetEncoding(), c.reported) << std::hex << c.given;
    // The accented "é" gets a box of positive width only through the selected character map.
    EXPECT_GT(font.GetTextureFont()->BBox(L"\u00e9").Upper().Xf(), 0);
  }
}

TEST(RenderFont, OutsetChangesOnlyBeyondATenThousandth) {
  CRenderFont font;
  // Without a loaded face the call changes nothing, so the outset stays at its default of 1.
  font.SetOutset(3);  // without fonts: nothing
  EXPECT_FLOAT_EQ(font.GetOutset(), 1.0f);
  ASSERT_TRUE(font.Init(DejaVuSansFile(), 72, 0));
  // The difference of 0.00005 is below the 0.0001 threshold, so the outset stays 1.
  font.SetOutset(1.00005f);
  EXPECT_FLOAT_EQ(font.GetOutset(), 1.0f);
  font.SetOutset(6);
  EXPECT_FLOAT_EQ(font.GetOutset(), 6.0f);
  // A new outset leaves the face size untouched.
  EXPECT_EQ(font.GetFaceSize(), 72);
}

TEST(DefaultFont, ResolvesTheConfiguredFileOrFontconfigsSansSerif) {
  test::TempDir dir;
  std::string serif = MatchFontFile("DejaVu Serif");
  ASSERT_TRUE(IsLoadableFontFile(serif));
  struct Case {
    std::string configured, expected;
  };
  // A loadable configured file is returned as written; a missing path and a directory both fall
  // back to the sans-serif match.
  for (const Case& c : {Case{serif, serif}, Case{"/nonexistent/font.ttf", MatchFontFile("sans-serif")},
                        Case{dir.path().string(), MatchFontFile("sans-serif")}}) {
    std::ofstream(dir / "defaultfont.txt") << c.configured << "\n";
    // The root makes defaultfont.txt be read from the temporary directory. Clearing the host
    // setting first makes the configured file be consulted again on each pass.
    scene::Resources::setRoot(dir.path());
    SetDefaultFontFile("");
    EXPECT_EQ(GetDefaultFontFile(), c.expected) << c.configured;
  }
  scene::Resources::setRoot("");
  SetDefaultFontFile("/set/by/host.ttf");
  // A host-set path is returned verbatim, even though this file does not exist.
  EXPECT_EQ(GetDefaultFontFile(), "/set/by/host.ttf");
  SetDefaultFontFile("");
}

TEST(DefaultFont, TheBuildWritesTheConfiguredFile) {
  // With the root reset, this reads the defaultfont.txt that ships with the build's resources.
  std::optional<std::string> text = scene::Resources::readText("defaultfont.txt");
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->empty());
  EXPECT_EQ(text->back(), '\n');
  EXPECT_TRUE(IsLoadableFontFile(DejaVuSansFile()));
  EXPECT_FALSE(IsLoadableFontFile(""));
}

}  // namespace
