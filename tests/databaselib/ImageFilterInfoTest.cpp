/*
 * Tests the static filter table from GetImageFilterInfo: lookup by name and by algorithm number,
 * the order and parameter counts of its 19 records, exact default values, and the equality helpers
 * IsAlgorithmEqual and IsUnivariableEqual. record wraps the number lookup and fails the current
 * test when it misses. Tests only read the shared table and change copies of its records.
 */
#include "ImageFilterInfo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

const CImageFilterInfo& table() { return *GetImageFilterInfo(); }

// On a miss this still returns the default-constructed item, after the expectation has failed.
_structAlgorithmItem record(ENUM_IMAGE_ALGORITHM n) {
  _structAlgorithmItem item;
  EXPECT_EQ(table().GetAlogorithmItem(n, item), 0);
  return item;
}

TEST(FilterTable, NameLookupIsExactAndLeavesTheIndexAloneOnAMiss) {
  struct Case {
    const char* name;
    int number;
    int index;
  };
  // An algorithm number and its table index differ: "Opactiy" is number 13 at index 11. A miss
  // returns -1 and leaves the sentinel 77, and matching is exact in case and in trailing spaces.
  const Case cases[] = {
      {"Opactiy", 13, 11},         {"Negative", 1, 0},   {"BulgeDistortion", 21, 16},
      {"HalfTone", 20, 18},        {"Opacity", -1, 77},  {"negative", -1, 77},
      {"", -1, 77},                {"Negative ", -1, 77},
  };
  for (const Case& c : cases) {
    int index = 77;
    EXPECT_EQ(table().GetAlgorithmFromName(c.name, index), c.number) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

TEST(FilterTable, NumberLookupCopiesTheRecordOrLeavesOutAlone) {
  const _structAlgorithmItem bulge = record(kImageAlgorithmBulgeDistortion);
  EXPECT_EQ(bulge.strName, "BulgeDistortion");
  EXPECT_EQ(bulge.nType, 0);
  ASSERT_EQ(bulge.vectorParam.size(), 4u);
  EXPECT_EQ(GetUniName(bulge.vectorParam[2]), "radius");

  // On a miss the output keeps its name and its default nAlgorithm of -1.
  for (int missing : {2, 16, 0, 22, -1}) {
    _structAlgorithmItem out;
    out.strName = "untouched";
    EXPECT_EQ(table().GetAlogorithmItem(ENUM_IMAGE_ALGORITHM(missing), out), -1) << missing;
    EXPECT_EQ(out.strName, "untouched");
    EXPECT_EQ(out.nAlgorithm, -1);
  }
}

TEST(FilterTable, CountsOrderAndParameterShapes) {
  // Both arrays are indexed by table position; the numbers are not sorted, since 21 comes before
  // 19 and 20.
  const int counts[] = {1, 1, 2, 2, 2, 2, 3, 2, 3, 6, 3, 1, 4, 1, 2, 3, 4, 3, 4};
  const int numbers[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 21, 19, 20};
  ASSERT_EQ(table().GetCount(), 19);
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(table().GetParamCount(i), counts[i]) << "index " << i;
    const _structAlgorithmItem& item = *table().GetItem(i);
    EXPECT_EQ(item.nAlgorithm, numbers[i]) << "index " << i;
    const UNI_VARIABLE& opacity = item.vectorParam[0];
    EXPECT_EQ(GetUniName(opacity), "opacity");
    EXPECT_EQ(opacity.nType, kUniTypeFloat);
    EXPECT_EQ(opacity.value.fValue, 1.0f);
    EXPECT_EQ(opacity.minValue.fValue, 0.0f);
    EXPECT_EQ(opacity.maxValue.fValue, 1.0f);
    for (const UNI_VARIABLE& p : item.vectorParam) {
      // Float parameters carry range flags 7 and every other type carries 1.
      EXPECT_EQ(p.nRangeFlags, p.nType == kUniTypeFloat ? 7 : 1) << GetUniName(p);
      // Only the first four bytes of a value carry meaning; the rest are zero.
      const char zeros[kUniValueSize - 4] = {};
      EXPECT_EQ(std::memcmp(p.value.szValue + 4, zeros, sizeof zeros), 0) << GetUniName(p);
      // Each parameter's current value equals its default in the table.
      EXPECT_EQ(std::memcmp(p.defValue.szValue, p.value.szValue, kUniValueSize), 0);
    }
  }
  // An index past the end gives no parameters; a negative one gives a null item.
  EXPECT_EQ(table().GetParamCount(19), 0);
  EXPECT_EQ(table().GetItem(-1), nullptr);
}

TEST(FilterTable, ExactValues) {
  const _structAlgorithmItem hue = record(kImageAlgorithmHue);
  // Bit patterns are compared so that the test needs exact float equality.
  EXPECT_EQ(std::bit_cast<uint32_t>(hue.vectorParam[1].value.fValue), 0x3FC90FDAu);
  EXPECT_EQ(std::bit_cast<uint32_t>(hue.vectorParam[1].maxValue.fValue), 0x40C90FDAu);

  const _structAlgorithmItem mono = record(kImageAlgorithmMonoChrome);
  EXPECT_EQ(GetUniName(mono.vectorParam[2]), "filterColor");
  EXPECT_EQ(mono.vectorParam[2].nType, kUniTypeColor);
  EXPECT_EQ(mono.vectorParam[2].value.uValue, 0x5080A0u);

  const _structAlgorithmItem levels = record(kImageAlgorithmLevels);
  const char* names[] = {"opacity", "min", "mid", "max", "minOutput", "maxOutput"};
  // The Levels defaults are black, mid grey, white, black and white.
  const uint32_t colours[] = {0, 0x000000, 0x808080, 0xFFFFFF, 0x000000, 0xFFFFFF};
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(GetUniName(levels.vectorParam[i]), names[i]);
    EXPECT_EQ(levels.vectorParam[i].value.uValue, colours[i]);
  }

  const _structAlgorithmItem hatch = record(kImageAlgorithmCrossHatch);
  EXPECT_EQ(hatch.vectorParam[2].minValue.fValue, 0.00005f);
  EXPECT_EQ(record(kImageAlgorithmWhiteBalance).strName, "WhiteBallance");
}

UNI_VARIABLE withValue(UNI_VARIABLE p, UNI_VALUE v) {
  p.value = v;
  return p;
}

TEST(FilterTable, RecordEquality) {
  const _structAlgorithmItem brightness = record(kImageAlgorithmBrightness);
  auto withBrightness = [&](float b, float opacity = 1.0f) {
    _structAlgorithmItem r = brightness;
    r.vectorParam[1].value = UniFloat(b);
    r.vectorParam[0].value = UniFloat(opacity);
    return r;
  };
  EXPECT_TRUE(IsAlgorithmEqual(withBrightness(0.25f), withBrightness(0.25f)));
  // A difference of 1e-7 counts as equal, while one of 0.01 does not.
  EXPECT_TRUE(IsAlgorithmEqual(withBrightness(0.25f), withBrightness(0.2500001f)));
  EXPECT_FALSE(IsAlgorithmEqual(withBrightness(0.25f), withBrightness(0.26f)));
  // The opacity carries the layer's alpha: it must not make two chains differ.
  EXPECT_TRUE(IsAlgorithmEqual(withBrightness(0.25f, 1.0f), withBrightness(0.25f, 0.3f)));

  _structAlgorithmItem levels = record(kImageAlgorithmLevels);
  _structAlgorithmItem otherMid = levels;
  otherMid.vectorParam[2].value = UniColor(0x707070);
  EXPECT_FALSE(IsAlgorithmEqual(levels, otherMid));

  EXPECT_FALSE(IsAlgorithmEqual(record(kImageAlgorithmNegative), record(kImageAlgorithmGrayscale)));
  EXPECT_TRUE(IsAlgorithmEqual(record(kImageAlgorithmNegative), record(kImageAlgorithmNegative)));

  // A parameter list cut short is unequal, not read past its end.
  _structAlgorithmItem shorter = levels;
  shorter.vectorParam.resize(3);
  EXPECT_FALSE(IsAlgorithmEqual(levels, shorter));
  EXPECT_FALSE(IsAlgorithmEqual(shorter, levels));
}

TEST(FilterTable, ParameterEqualityByType) {
  UNI_VARIABLE base{};
  SetUniName(base, "p");
  auto typed = [&](int32_t type, UNI_VALUE v) {
    UNI_VARIABLE p = base;
    p.nType = type;
    return withValue(p, v);
  };
  EXPECT_TRUE(IsUnivariableEqual(typed(kUniTypeInt, UniInt(-3)), typed(kUniTypeInt, UniInt(-3))));
  EXPECT_FALSE(IsUnivariableEqual(typed(kUniTypeInt, UniInt(3)), typed(kUniTypeInt, UniInt(4))));
  // Color and ColorAlpha are different types, so the values are unequal even when their bytes
  // match.
  EXPECT_FALSE(IsUnivariableEqual(typed(kUniTypeColor, UniColor(1)), typed(kUniTypeColorAlpha, UniColor(1))));
  EXPECT_TRUE(IsUnivariableEqual(typed(kUniTypeText, UniText("abc")), typed(kUniTypeText, UniText("abc"))));
  EXPECT_FALSE(IsUnivariableEqual(typed(kUniTypeText8, UniText("abc")), typed(kUniTypeText8, UniText("abd"))));
  // Type codes 5, 6 and 7 never compare equal, not even to themselves.
  for (int32_t invalid : {5, 6, 7}) {
    EXPECT_FALSE(IsUnivariableEqual(typed(invalid, UniInt(1)), typed(invalid, UniInt(1)))) << invalid;
  }
  UNI_VARIABLE renamed = typed(kUniTypeInt, UniInt(1));
  SetUniName(renamed, "q");
  // Names are compared as well as values.
  EXPECT_FALSE(IsUnivariableEqual(typed(kUniTypeInt, UniInt(1)), renamed));
}

TEST(FilterTable, NamesAndTextsAreCutToTheirFields) {
  UNI_VARIABLE p{};
  SetUniName(p, std::string(300, 'n'));
  // Both fields are cut to their size minus one, leaving room for the terminating zero.
  EXPECT_EQ(GetUniName(p), std::string(kUniNameSize - 1, 'n'));
  EXPECT_EQ(GetUniText(UniText(std::string(3000, 't'))), std::string(kUniValueSize - 1, 't'));
}

}  // namespace
