/*
 * Checks how CDatabase turns a filter chain into a string of space-separated key=value tokens and
 * back, under a decimal-comma locale. SerialStringVariable writes the count, then for each
 * algorithm its number, name, type and parameter count, then each parameter's type and value.
 * DecodeStringToAlgorithms reads the tokens by position and checks each algorithm against the
 * image filter table. It appends what it reads and returns 0, or -1 at the first mismatch, keeping
 * the algorithms decoded before it.
 */
#include "Database.h"

#include <gtest/gtest.h>

#include "DecimalCommaLocale.h"

namespace {

// Every case runs where printf would write "0,5": the strings must not follow the locale.
class FilterTableChain : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(locale.ok()) << "cannot switch to the decimal-comma locale"; }
  // Built with the fixture, so the locale is already switched when SetUp runs and stays switched
  // through each test body.
  test::ScopedDecimalCommaLocale locale;
};

_structAlgorithmItem record(ENUM_IMAGE_ALGORITHM n) {
  _structAlgorithmItem item;
  // The lookup returns 0 when the table holds algorithm n, and the item comes back with the
  // parameter values the table holds.
  EXPECT_EQ(GetImageFilterInfo()->GetAlogorithmItem(n, item), 0);
  return item;
}

TEST_F(FilterTableChain, EmptyChain) {
  EXPECT_EQ(CDatabase::SerialStringVariable({}), "FiltersCount=0 ");
  // A missing, blank or negative count decodes to nothing and still returns 0, even when algorithm
  // tokens follow it.
  for (const char* text : {"FiltersCount=0 ", "", "   ", "FiltersCount=-3 nAlgorithm=1"}) {
    std::vector<_structAlgorithmItem> out;
    EXPECT_EQ(CDatabase::DecodeStringToAlgorithms(text, out), 0) << text;
    EXPECT_TRUE(out.empty()) << text;
  }
}

TEST_F(FilterTableChain, EncodesTokensInOrder) {
  _structAlgorithmItem opacity = record(kImageAlgorithmOpacity);
  EXPECT_EQ(CDatabase::SerialStringVariable({opacity}),
            "FiltersCount=1 nAlgorithm=13 Name=Opactiy Type=0 ParamsCount=1 ParaType=1 "
            "opacity=1.000000 ");

  _structAlgorithmItem mono = record(kImageAlgorithmMonoChrome);
  mono.vectorParam[0].value = UniFloat(0.5f);
  mono.vectorParam[1].value = UniFloat(0.1234567f);
  mono.vectorParam[2].value = UniColor(16777215);
  // Floats are written with six decimals, so 0.1234567 becomes 0.123457, and a colour is written
  // as a plain integer.
  EXPECT_EQ(CDatabase::SerialStringVariable({mono}),
            "FiltersCount=1 nAlgorithm=12 Name=MonoChrome Type=0 ParamsCount=3 ParaType=1 "
            "opacity=0.500000 ParaType=1 intensity=0.123457 ParaType=4 filterColor=16777215 ");
  std::vector<_structAlgorithmItem> out;
  ASSERT_EQ(CDatabase::DecodeStringToAlgorithms(CDatabase::SerialStringVariable({mono}), out), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].vectorParam[2].value.uValue, 16777215u);
  // Decoding yields the rounded value, not the one that was set, because six decimals are all the
  // string keeps.
  EXPECT_EQ(out[0].vectorParam[1].value.fValue, 0.123457f);
}

TEST_F(FilterTableChain, EveryAlgorithmRoundTrips) {
  const CImageFilterInfo& table = *GetImageFilterInfo();
  std::vector<_structAlgorithmItem> chain;
  for (int i = 0; i < table.GetCount(); ++i) {
    _structAlgorithmItem item = *table.GetItem(i);
    for (size_t j = 0; j < item.vectorParam.size(); ++j) {
      UNI_VARIABLE& p = item.vectorParam[j];
      // Six decimals hold these exactly.
      if (p.nType == kUniTypeFloat) p.value = UniFloat(0.375f + 0.125f * float(j));
      // Each colour differs by algorithm and parameter; for example, i 2 and j 1 give 0x010203 × 3
      // = 0x030609.
      if (p.nType == kUniTypeColor) p.value = UniColor(0x010203u * uint32_t(i + j));
    }
    chain.push_back(item);
  }
  std::vector<_structAlgorithmItem> out;
  ASSERT_EQ(CDatabase::DecodeStringToAlgorithms(CDatabase::SerialStringVariable(chain), out), 0);
  ASSERT_EQ(out.size(), chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    EXPECT_TRUE(IsAlgorithmEqual(out[i], chain[i])) << chain[i].strName;
    EXPECT_EQ(out[i].strName, chain[i].strName);
    EXPECT_EQ(out[i].vectorParam[0].value.fValue, chain[i].vectorParam[0].value.fValue);
  }
}

TEST_F(FilterTableChain, DecodeAppendsAfterWhatTheListHolds) {
  std::vector<_structAlgorithmItem> out{record(kImageAlgorithmHue)};
  // The decoded Gamma lands after the Hue already in the list, so decoding does not clear its
  // output.
  ASSERT_EQ(CDatabase::DecodeStringToAlgorithms(CDatabase::SerialStringVariable({record(kImageAlgorithmGamma)}), out), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].strName, "Gamma");
}

TEST_F(FilterTableChain, KeysAreNotCheckedAndUnreadableValuesKeepTheDefault) {
  std::vector<_structAlgorithmItem> out;
  // Only positions count: a=1 is the count, b=4 the number, c the name, d the type and e=2 the
  // parameter count. Then f and h are types, g=0.5 is the first value, and the unreadable x leaves
  // the second value at 0.
  ASSERT_EQ(CDatabase::DecodeStringToAlgorithms("a=1 b=4 c=Brightness d=0 e=2 f=1 g=0.5 h=1 i=x", out), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].vectorParam[0].value.fValue, 0.5f);
  EXPECT_EQ(out[0].vectorParam[1].value.fValue, 0.0f);
}

TEST_F(FilterTableChain, MismatchesKeepTheAlgorithmsBefore) {
  const std::string gamma = "nAlgorithm=7 Name=Gamma Type=0 ParamsCount=2 ParaType=1 opacity=1 "
                            "ParaType=1 gamma=1.2 ";
  const std::string longName(3000, 'N');
  const std::string longValue(3000, '1');
  struct Case {
    const char* what;
    std::string second;
  };
  const Case cases[] = {
      {"unknown name", "nAlgorithm=7 Name=Gamma2 Type=0 ParamsCount=2 ParaType=1 opacity=1 "},
      {"number differs", "nAlgorithm=8 Name=Gamma Type=0 ParamsCount=2 ParaType=1 opacity=1 "},
      {"count differs", "nAlgorithm=7 Name=Gamma Type=0 ParamsCount=3 ParaType=1 opacity=1 "},
      {"type differs", "nAlgorithm=7 Name=Gamma Type=0 ParamsCount=2 ParaType=1 opacity=1 "
                       "ParaType=0 gamma=1 "},
      // The last token stands in for the missing ones: "opacity=0.5" is no type 1.
      {"cut short", "nAlgorithm=7 Name=Gamma Type=0 ParamsCount=2 ParaType=1 opacity=0.5"},
      {"missing", ""},
      {"long name", "nAlgorithm=7 Name=" + longName + " Type=0 ParamsCount=2 "},
      {"long value", "nAlgorithm=7 Name=Gamma Type=0 ParamsCount=2 ParaType=1 opacity=" + longValue +
                         " ParaType=1 gamma=1 "},
  };
  for (const Case& c : cases) {
    std::vector<_structAlgorithmItem> out;
    // Each case breaks the second algorithm in a different way. The first, valid Gamma is kept
    // with its 1.2, and the call returns -1.
    EXPECT_EQ(CDatabase::DecodeStringToAlgorithms("FiltersCount=2 " + gamma + c.second, out), -1) << c.what;
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_FLOAT_EQ(out[0].vectorParam[1].value.fValue, 1.2f) << c.what;
  }
}

TEST_F(FilterTableChain, HugeCountEndsAtTheStringsEnd) {
  std::vector<_structAlgorithmItem> out;
  const std::string one = CDatabase::SerialStringVariable({record(kImageAlgorithmNegative)});
  // Dropping the text before the first space removes FiltersCount=1, leaving one algorithm after a
  // count of 2147483647. Decoding stops when the tokens run out, with that one algorithm read and
  // -1 returned.
  EXPECT_EQ(CDatabase::DecodeStringToAlgorithms("FiltersCount=2147483647" + one.substr(one.find(' ')), out), -1);
  EXPECT_EQ(out.size(), 1u);
}

}  // namespace
