// The text form of a text layer's format, written and read in a decimal-comma locale.

#include <gtest/gtest.h>

#include <functional>

#include "Database.h"
#include "DecimalCommaLocale.h"

namespace {

class DocumentStrings : public testing::Test {
 protected:
  // Without the comma locale, these tests would pass even if encoding or decoding followed the
  // locale, so a failed switch stops each test.
  void SetUp() override { ASSERT_TRUE(locale.ok()) << "cannot switch to a decimal-comma locale"; }
  test::ScopedDecimalCommaLocale locale;
};

TEST_F(DocumentStrings, AllZeroFormatEncodesExactly) {
  // The expected text keeps dots although the locale uses commas, so encoding ignores the locale.
  // It holds 20 key=value tokens in a fixed order, with floats at six decimals.
  EXPECT_EQ(CDatabase::EncodeTextFormat(TEXT_DRAWING_FORMAT{}),
            "FontColor=0 EdgeColor=0 TxtMode=0 Spacing=0.000000 BPx0=0.000000 BPy0=0.000000 "
            "BPx1=0.000000 BPy1=0.000000 BPx2=0.000000 BPy2=0.000000 BPx3=0.000000 "
            "BPy3=0.000000 bEdge=0 bEFilled=0 EScale=0.000000 EWidth=0.000000 Align=0 LineW=0 "
            "LineS=0.000000 TextStyleIndex=0");
}

TEST_F(DocumentStrings, FormatSurvivesEncodingUpToSixDecimals) {
  // Values go in field order, so BPy2 is 1e7f and TextStyleIndex is 11. Also, 0xff208060 comes out
  // as 4280320096, so colours are written unsigned.
  TEXT_DRAWING_FORMAT format{0xff208060u, 0xffffffffu, 1,      0.1234567f, 0.0f,   100.0f, 50.5f,
                             -100.25f,    700.0f,      1e7f,   800.0f,     -0.5f,  1,      0,
                             1.0f,        2.0f,        2,      -400,       1.5f,   11};
  const std::string text = CDatabase::EncodeTextFormat(format);
  EXPECT_NE(text.find("FontColor=4280320096 EdgeColor=4294967295 "), std::string::npos);
  EXPECT_NE(text.find(" BPy2=10000000.000000 "), std::string::npos);
  TEXT_DRAWING_FORMAT decoded;
  ASSERT_EQ(CDatabase::DecodeTextFormat(text, decoded), 0);
  // 0.1234567 rounds to 0.123457 at six decimals; it is the only value here that cannot come back
  // exact.
  EXPECT_FLOAT_EQ(decoded.Spacing, 0.123457f);
  // Restoring the original Spacing lets the whole-struct comparison demand exact equality of every
  // other field.
  decoded.Spacing = format.Spacing;
  EXPECT_EQ(decoded, format);
}

TEST_F(DocumentStrings, DecodingReadsFieldsByPosition) {
  // Non-zero preset values make any field the decoder leaves alone show up in the comparison.
  TEXT_DRAWING_FORMAT preset;
  preset.FontColor = 3;
  preset.LineS = 2.5f;
  preset.TextStyleIndex = 4;

  struct Case {
    const char* name;
    const char* text;
    std::function<void(TEXT_DRAWING_FORMAT&)> expect;  // changes preset into the expected
  };
  const Case cases[] = {
      {"empty string", "", [](TEXT_DRAWING_FORMAT&) {}},
      {"blanks only", "  \t ", [](TEXT_DRAWING_FORMAT&) {}},
      {"one token fills every field", "FontColor=7",
       [](TEXT_DRAWING_FORMAT& f) {
         // Once the tokens run out, the last token's value is read again into every later field.
         f = TEXT_DRAWING_FORMAT{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
       }},
      {"keys are not checked", "a=1 b=2 c=3 d=4.5",
       [](TEXT_DRAWING_FORMAT& f) {
         // Only values count, by position: d=4.5 repeats from Spacing on, and integer fields such
         // as bEdge take it as 4.
         f = TEXT_DRAWING_FORMAT{1, 2, 3, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f,
                                 4.5f, 4.5f, 4, 4, 4.5f, 4.5f, 4, 4, 4.5f, 4};
       }},
      {"an unreadable token leaves its field", "x=1 EdgeColor 9 x=-2 =5",
       [](TEXT_DRAWING_FORMAT& f) {
         // EdgeColor and 9 lack the key=value form, so EdgeColor and TxtMode keep their preset
         // values.
         f.FontColor = 1;
         f.Spacing = -2.0f;  // "=5" has no key: from BPx0 on nothing is read
       }},
      {"a negative colour wraps", "FontColor=-1 EdgeColor=+2",
       [](TEXT_DRAWING_FORMAT& f) {
         // -1 wraps to 0xffffffff in an unsigned colour, and a leading + is accepted.
         f = TEXT_DRAWING_FORMAT{0xffffffffu, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
       }},
      {"a comma ends a number", "a=1 b=2 c=3 d=1,5",
       [](TEXT_DRAWING_FORMAT& f) {
         // Even in the comma locale, 1,5 reads as 1: decoding stops at the comma.
         f = TEXT_DRAWING_FORMAT{1, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
       }},
  };
  for (const Case& c : cases) {
    TEXT_DRAWING_FORMAT expected = preset, decoded = preset;
    c.expect(expected);
    // Every case returns 0, so the result does not report unreadable input.
    EXPECT_EQ(CDatabase::DecodeTextFormat(c.text, decoded), 0) << c.name;
    EXPECT_EQ(decoded, expected) << c.name;
  }
}

TEST_F(DocumentStrings, ShortStringRepeatsItsLastTokenAndExtraTokensAreIgnored) {
  TEXT_DRAWING_FORMAT full;
  full.LineS = 1.5f;
  full.LineW = 3;
  std::string text = CDatabase::EncodeTextFormat(full);
  const std::string cut = text.substr(0, text.find(" TextStyleIndex"));
  TEXT_DRAWING_FORMAT decoded;
  decoded.TextStyleIndex = 9;
  ASSERT_EQ(CDatabase::DecodeTextFormat(cut, decoded), 0);
  EXPECT_EQ(decoded.LineS, 1.5f);
  // Dropping the last token leaves 19 tokens, so TextStyleIndex takes LineS's 1.5, truncated.
  EXPECT_EQ(decoded.TextStyleIndex, 1);  // read from "LineS=1.500000"

  TEXT_DRAWING_FORMAT longer;
  // Tokens after the 20th are ignored.
  ASSERT_EQ(CDatabase::DecodeTextFormat(text + " Extra=5 More=6", longer), 0);
  EXPECT_EQ(longer, full);
}

}  // namespace
