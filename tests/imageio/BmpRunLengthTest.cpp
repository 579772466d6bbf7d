// BMPs coded in runs (RLE8, RLE4) read as the format describes them: a run, an absolute run or a
// delta stays on its row, whatever its count; what the codes skip takes palette index 0, an index
// past the palette is black, and a stream that ends before its last row is whole is refused as
// damaged. Each case is a small picture whose every pixel is known.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ImageDecoder.h"
#include "ImageFixtures.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Index 0 green, 1 red, 2 blue, 3 grey; past them black.
const std::vector<std::array<std::uint8_t, 3>> kPalette = {{0, 255, 0}, {255, 0, 0}, {0, 0, 255}, {90, 90, 90}};

// A decoded picture as letters, the top row first and rows parted by '/': G, R, B and Y for the
// palette's entries, K for black, ? for any other colour.
std::string letters(const imageio::Image& image) {
  std::string out;
  for (int y = 0; y < image.height; ++y) {
    if (y > 0) out += '/';
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.rgba.data() + (std::size_t(y) * image.width + x) * 4;
      const std::array<std::uint8_t, 3> rgb = {p[0], p[1], p[2]};
      char letter = rgb == std::array<std::uint8_t, 3>{0, 0, 0} ? 'K' : '?';
      for (std::size_t i = 0; i < kPalette.size(); ++i)
        if (rgb == kPalette[i]) letter = "GRBY"[i];
      out += p[3] == 255 ? letter : '~';
    }
  }
  return out;
}

struct RunCase {
  const char* name;
  int bits;
  int height;  // 2 rows, bottom first; -2 puts the top row first
  Bytes runs;
  std::optional<std::string> pixels;  // none: refused as damaged
  std::optional<std::uint32_t> coloursUsed = std::nullopt;  // the header's, in place of the palette's size
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Bytes after the end of the picture, which the palette may claim.
Bytes followedBy(Bytes runs, std::size_t count) {
  runs.resize(runs.size() + count, 0);
  return runs;
}

// Pictures of 3 x 2. A run is a count and an index (at 4 bits two, by turns); 0 then 0 ends a
// line, 0 then 1 the picture, 0 then 2 moves right and on by rows, 0 then n >= 3 gives n indexes.
const RunCase kCases[] = {
    // A converter's file: each row coded with its padding to 4 pixels, as a run of index 0.
    {"RowPaddingCodedAsARun", 8, 2, {3, 1, 1, 0, 0, 0, 3, 2, 1, 0, 0, 0, 0, 1}, "BBB/RRR"},
    {"RunPastTheRowsEnd", 8, 2, {4, 1, 0, 0, 3, 2, 0, 0, 0, 1}, "BBB/RRR"},
    // Top row first, a row that stops short after a longer one: what passes a row's end would
    // show in the next.
    {"RunsPastTheRowsEndOfARowCodedTopFirst", 8, -2, {5, 1, 1, 2, 0, 0, 1, 3, 0, 1}, "RRR/YGG"},
    {"RunAtTheRowsEndWithoutAnEndOfLineIsDropped", 8, 2, {3, 1, 3, 2, 0, 0, 3, 3, 0, 1}, "YYY/RRR"},
    {"AbsolutePastTheRowsEnd", 8, -2, {0, 5, 1, 2, 1, 2, 2, 0, 1, 2, 0, 0, 1, 3, 0, 1}, "RBR/YGG"},
    {"DeltaStopsAtTheRowsEnd", 8, -2, {1, 1, 0, 2, 3, 0, 1, 2, 0, 0, 1, 3, 0, 1}, "RGG/YGG"},
    {"DeltaOnToTheNextRow", 8, 2, {1, 1, 0, 2, 1, 1, 1, 2, 0, 1}, "GGB/RGG"},
    {"DeltaPastTheLastRowEndsThePicture", 8, 2, {1, 1, 0, 2, 0, 5}, "GGG/RGG"},
    {"EarlyEndOfLine", 8, 2, {1, 1, 0, 0, 3, 2, 0, 0, 0, 1}, "BBB/RGG"},
    {"EarlyEndOfPicture", 8, 2, {1, 1, 0, 1}, "GGG/RGG"},
    {"IndexPastThePalette", 8, 2, {3, 7, 0, 0, 0, 3, 2, 200, 2, 0, 0, 1}, "BKB/KKK"},
    {"EndsWithItsLastPixel", 8, 2, {3, 1, 0, 0, 3, 2}, "BBB/RRR"},
    {"CutInItsLastRow", 8, 2, {3, 1, 0, 0, 2, 2}, std::nullopt},
    {"CutAfterItsFirstRow", 8, 2, {3, 1, 0, 0}, std::nullopt},
    {"CutInAnAbsoluteRun", 8, 2, {3, 1, 0, 0, 0, 3, 2, 2}, std::nullopt},
    {"CutInADelta", 8, 2, {3, 1, 0, 0, 0, 2, 1}, std::nullopt},
    // 256 entries, the last 252 of them taken from the bytes after the palette's 4.
    {"PaletteSizeLeftToItsDepth", 8, 2, followedBy({3, 1, 0, 0, 3, 2, 0, 1}, 1100), "BBB/RRR", 0},
    {"PaletteSizeLeftToItsDepthRunsPastTheFile", 8, 2, {3, 1, 0, 0, 3, 2, 0, 1}, std::nullopt, 0},
    {"PaletteOfMoreThan256Entries", 8, 2, followedBy({3, 1, 0, 0, 3, 2, 0, 1}, 1100), std::nullopt, 257},
    {"Rle4RowPaddingCodedAsARun", 4, 2, {3, 0x11, 1, 0x00, 0, 0, 3, 0x22, 1, 0x00, 0, 0, 0, 1}, "BBB/RRR"},
    {"Rle4RunOfTwoIndexesPastTheRowsEnd", 4, -2, {5, 0x12, 0, 0, 1, 0x33, 0, 1}, "RBR/YGG"},
    {"Rle4AbsoluteOfAnOddCount", 4, 2, {0, 3, 0x12, 0x10, 0, 0, 3, 0x22, 0, 0, 0, 1}, "BBB/RBR"},
    {"Rle4AbsolutePastTheRowsEnd", 4, -2, {0, 5, 0x12, 0x13, 0x30, 0, 0, 0, 1, 0x33, 0, 1}, "RBR/YGG"},
    {"Rle4IndexPastThePalette", 4, -2, {3, 0x19, 0, 0, 0, 3, 0x29, 0x20, 0, 1}, "RKR/BKB"},
    {"Rle4CutInItsLastRow", 4, 2, {3, 0x11, 0, 0, 2, 0x22}, std::nullopt},
};

class BmpRunLength : public testing::TestWithParam<RunCase> {
 protected:
  test::TempDir dir;
};

TEST_P(BmpRunLength, RunsStayOnTheirRow) {
  const RunCase& c = GetParam();
  const std::filesystem::path path = dir / "runs.bmp";
  fixtures::writeBytes(path, fixtures::runLengthBmp(3, c.height, c.bits, kPalette, c.runs, c.coloursUsed));
  imageio::Image image;
  imageio::Refusal why;
  const bool decoded = imageio::readImage(path.string(), image, &why);
  if (!c.pixels) {
    EXPECT_FALSE(decoded) << letters(image);
    EXPECT_EQ(int(why.reason), int(imageio::Refusal::Reason::Undecodable));
    return;
  }
  ASSERT_TRUE(decoded) << "refused, reason " << int(why.reason);
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(letters(image), *c.pixels);
}

// A header whose pixel data lies past the file's end: no runs at all.
TEST_F(BmpRunLength, DataPastTheFilesEndIsRefused) {
  Bytes bytes = fixtures::runLengthBmp(3, 2, 8, kPalette, {3, 1, 0, 0, 3, 2, 0, 1});
  const std::uint32_t past = std::uint32_t(bytes.size()) + 100;
  for (int i = 0; i < 4; ++i) bytes[10 + i] = std::uint8_t(past >> (8 * i));
  const std::filesystem::path path = dir / "runs.bmp";
  fixtures::writeBytes(path, bytes);
  imageio::Image image;
  imageio::Refusal why;
  EXPECT_FALSE(imageio::readImage(path.string(), image, &why));
  EXPECT_EQ(int(why.reason), int(imageio::Refusal::Reason::Undecodable));
}

INSTANTIATE_TEST_SUITE_P(ImageDecoder, BmpRunLength, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
