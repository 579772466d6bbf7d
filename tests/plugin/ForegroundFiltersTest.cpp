#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ForegroundFilters.h"
#include "ForegroundKernels.h"
#include "FxFixtures.h"
#include "PremultipliedPlanes.h"

namespace {

using fx::RgbaImage;
using test::Picture;

TEST(ForegroundFilters, CatalogueGetters) {
  EXPECT_EQ(GetForegroundFilterCount(), 2);
  EXPECT_STREQ(GetForegroundFilterName(0), "Sharpen");
  EXPECT_STREQ(GetForegroundFilterName(1), "Unsharp Mask");
  EXPECT_EQ(GetForegroundFilterParamCount(0), 1);
  EXPECT_EQ(GetForegroundFilterParamCount(1), 2);

  const struct {
    int e, j;
    const char* name;  // null: no such parameter
    float min, max, def;
  } rows[] = {
      {0, 0, "Sharpness", 0.0f, 5.0f, 2.0f},  {1, 0, "Radius", 0.0f, 100.0f, 2.5f},
      {1, 1, "Intensity", 0.0f, 2.0f, 0.5f},  {1, 2, nullptr, 0.0f, 0.0f, 0.0f},
      {0, 1, nullptr, 0.0f, 0.0f, 0.0f},      {0, -1, nullptr, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("entry " + std::to_string(r.e) + ", parameter " + std::to_string(r.j));
    if (r.name)
      EXPECT_STREQ(GetForegroundFilterParamName(r.e, r.j), r.name);
    else
      EXPECT_EQ(GetForegroundFilterParamName(r.e, r.j), nullptr);
    EXPECT_EQ(GetForegroundFilterParamMin(r.e, r.j), r.min);
    EXPECT_EQ(GetForegroundFilterParamMax(r.e, r.j), r.max);
    EXPECT_EQ(GetForegroundFilterParamDefault(r.e, r.j), r.def);
  }

  const _AstructAlgorithmItem* unsharp = GetAImageFilterInfo()->item(1);
  ASSERT_NE(unsharp, nullptr);
  EXPECT_EQ(unsharp->filterName, "CIUnsharpMask");
  EXPECT_EQ(unsharp->reserved, 0);
  EXPECT_STREQ(unsharp->vectorParam[1].key, "inputIntensity");
  EXPECT_EQ(unsharp->vectorParam[1].flags, 7);
  EXPECT_EQ(SlotFloat(unsharp->vectorParam[1].value), 0.5f);
}

TEST(ForegroundFilters, IsUnivariableEqual) {
  const auto param = [](const char* label, int type, float v) {
    AUNI_VARIABLE p = MakeFloatParameter(label, "inputX", v, 1.0f, 0.0f);
    p.type = type;
    return p;
  };
  const auto intParam = [&](int type, std::int32_t v) {
    AUNI_VARIABLE p = param("n", type, 0.0f);
    std::memcpy(p.value, &v, sizeof v);
    return p;
  };
  AUNI_VARIABLE otherKey = param("a", 1, 0.25f);
  std::strcpy(otherKey.key, "inputY");
  const struct {
    const char* what;
    AUNI_VARIABLE a, b;
    bool equal;
  } rows[] = {
      {"0 and 5e-8", param("a", 1, 0.0f), param("a", 1, 5e-8f), true},
      {"0 and 2e-7", param("a", 1, 0.0f), param("a", 1, 2e-7f), false},
      {"other label", param("a", 1, 0.25f), param("b", 1, 0.25f), false},
      {"other type", param("a", 1, 0.0f), param("a", 0, 0.0f), false},
      {"keys not compared", param("a", 1, 0.25f), otherKey, true},
      {"int type, same int", intParam(3, 42), intParam(3, 42), true},
      {"int type, other int", intParam(4, 42), intParam(4, 43), false},
      {"undefined type", param("a", 2, 0.0f), param("a", 2, 0.0f), false},
  };
  for (const auto& r : rows) EXPECT_EQ(IsUnivariableEqual(r.a, r.b), r.equal) << r.what;
}

TEST(ForegroundFilters, IsAlgorithmEqual) {
  const auto& items = GetAImageFilterInfo()->items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(IsAlgorithmEqual(_AstructAlgorithmItem{}, _AstructAlgorithmItem{}));
  EXPECT_FALSE(IsAlgorithmEqual(items[0], items[1]));  // 1 against 2 parameters
  EXPECT_TRUE(IsAlgorithmEqual(items[1], items[1]));
  _AstructAlgorithmItem changed = items[1];
  changed.displayName = "another name";  // only the parameters count
  EXPECT_TRUE(IsAlgorithmEqual(items[1], changed));
  const float intensity = 0.75f;
  std::memcpy(changed.vectorParam[1].value, &intensity, sizeof intensity);
  EXPECT_FALSE(IsAlgorithmEqual(items[1], changed));
}

TEST(ForegroundFilters, HandlesFollowTheirParameters) {
  const std::shared_ptr<const RgbaImage> photo = test::noisePicture(48, 40, 3);
  EXPECT_EQ(CreateForegroundFilter(nullptr, 0), nullptr);
  EXPECT_EQ(CreateForegroundFilter(photo, 2), nullptr);
  EXPECT_EQ(fx::ForegroundFilter::create("CIColorInvert"), nullptr);

  IMAGE_FILTER_HANDLE* h = CreateForegroundFilter(photo, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetForegroundFilterParam(h, 0), 2.5f);  // starts at the catalogue's defaults
  EXPECT_EQ(GetForegroundFilterParam(h, 1), 0.5f);
  EXPECT_EQ(GetForegroundFilterParam(h, 2), 0.0f);
  const std::shared_ptr<const RgbaImage> first = GetForegroundFilterOutput(h);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, h->output);
  EXPECT_NE(first, photo);

  SetForegroundFilterParam(h, 2, 9.0f);   // outside the list: ignored
  SetForegroundFilterParam(h, -1, 9.0f);
  SetForegroundFilterParam(h, 1, 1.5f);
  EXPECT_EQ(GetForegroundFilterParam(h, 1), 1.5f);
  const std::shared_ptr<const RgbaImage> stronger = GetForegroundFilterOutput(h);
  EXPECT_NE(Picture::bytes(*stronger), Picture::bytes(*first));
  SetForegroundFilterParam(h, 1, 0.5f);  // back: the same picture byte for byte
  EXPECT_EQ(Picture::bytes(*GetForegroundFilterOutput(h)), Picture::bytes(*first));

  // The one-call form equals a handle with the same values.
  const float values[] = {2.5f, 1.5f};
  EXPECT_EQ(Picture::bytes(*ApplyForegroundFilter(photo, 1, values)), Picture::bytes(*stronger));
  DestroyForegroundFilter(h);

  EXPECT_EQ(GetForegroundFilterOutput(nullptr), nullptr);
  EXPECT_EQ(GetForegroundFilterParam(nullptr, 0), 0.0f);
  SetForegroundFilterParam(nullptr, 0, 1.0f);
}

// Each filter at a setting that changes pictures, and at each parameter zero.
struct FilterCase {
  const char* name;
  int entry;
  std::vector<float> values;
  float gain;  // how much of a pixel's difference from its surroundings the filter adds
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterFixtures : public ::testing::TestWithParam<FilterCase> {
 protected:
  std::shared_ptr<const RgbaImage> apply(const std::shared_ptr<const RgbaImage>& image) const {
    return ApplyForegroundFilter(image, GetParam().entry, GetParam().values);
  }
};

TEST_P(FilterFixtures, FlatGreyStaysFlat) {
  const auto grey = test::flatPicture(40, 30, 128, 255);
  EXPECT_EQ(Picture::bytes(*apply(grey)), Picture::bytes(*grey));
  const auto translucent = test::flatPicture(40, 30, 60, 120);
  EXPECT_EQ(Picture::bytes(*apply(translucent)), Picture::bytes(*translucent));
}

TEST_P(FilterFixtures, StepEdgeGainsContrast) {
  // Wide enough that the largest blur here does not reach from the edge to the picture's sides.
  const auto step = test::stepPicture(240, 30, 64, 192);
  const Picture out(*apply(step));
  // Darker than the dark side just left of the edge, brighter than the bright side right of it.
  EXPECT_LT(out.at(119, 15)[1], 64);
  EXPECT_GT(out.at(120, 15)[1], 192);
  EXPECT_EQ(out.at(0, 15)[1], 64);
  EXPECT_EQ(out.at(239, 15)[1], 192);
}

TEST_P(FilterFixtures, AlphaKeptAndColourWithinIt) {
  const auto disc = test::softDiscPicture(64, 48, 128, 10.0);
  const auto noisy = test::noisePicture(64, 48, 5, /*translucent=*/true);
  for (const auto& input : {disc, noisy}) {
    const Picture in(*input), out(*apply(input));
    for (int y = 0; y < in.height(); ++y)
      for (int x = 0; x < in.width(); ++x) {
        ASSERT_EQ(out.at(x, y)[3], in.at(x, y)[3]) << x << "," << y;
        for (int c = 0; c < 3; ++c) ASSERT_LE(out.at(x, y)[c], out.at(x, y)[3]) << x << "," << y;
      }
  }
}

TEST_P(FilterFixtures, NoHaloAtATransparentRim) {
  // Grey 128 on transparent ground: a filter that let the ground into its blur would brighten or
  // darken the rim by tens of levels. What may move a rim pixel is its own rounding: the input's
  // straight colour is off 128 by up to half a premultiplied step, which the filter amplifies by
  // its gain, and the output's rounding adds another half step.
  const auto disc = test::softDiscPicture(64, 48, 128, 10.0);
  const Picture in(*disc), out(*apply(disc));
  int rim = 0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const std::uint8_t *p = out.at(x, y), *q = in.at(x, y);
      if (p[3] < 32 || p[3] == 255) continue;
      ++rim;
      const double inputError = std::abs(q[0] * 255.0 / q[3] - 128.0);
      const double bound = 1.0 + (1.0 + GetParam().gain) * inputError + 0.5 * 255.0 / p[3];
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(p[c] * 255.0 / p[3], 128.0, bound) << x << "," << y;
      // Where rounding cannot account for it, within the customary 2 levels.
      if (p[3] >= 128) {
        ASSERT_NEAR(p[0] * 255.0 / p[3], 128.0, 2.0 + 2.0 * GetParam().gain) << x << "," << y;
      }
    }
  EXPECT_GT(rim, 30);
}

INSTANTIATE_TEST_SUITE_P(ForegroundFilters, FilterFixtures,
                         ::testing::Values(FilterCase{"Sharpen", 0, {2.0f}, 0.4f}, FilterCase{"SharpenStrong", 0, {5.0f}, 1.0f},
                                           FilterCase{"UnsharpMask", 1, {2.5f, 0.5f}, 0.5f},
                                           FilterCase{"UnsharpMaskBoxes", 1, {20.0f, 2.0f}, 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForegroundFilters, ZeroParameterIsTheIdentity) {
  const auto photo = test::noisePicture(40, 30, 9, /*translucent=*/true);
  const struct {
    const char* what;
    int entry;
    std::vector<float> values;
  } rows[] = {
      {"sharpness 0", 0, {0.0f}}, {"radius 0", 1, {0.0f, 2.0f}}, {"intensity 0", 1, {100.0f, 0.0f}},
  };
  for (const auto& r : rows) {
    const auto out = ApplyForegroundFilter(photo, r.entry, r.values);
    ASSERT_NE(out, nullptr) << r.what;
    EXPECT_EQ(Picture::bytes(*out), Picture::bytes(*photo)) << r.what;
  }
}

TEST(ForegroundFilters, BoxBlursFollowTheExactGaussian) {
  // The widths' variances add up to sigma² within what odd whole widths allow.
  for (double sigma : {8.5, 20.0, 55.5, 100.0}) {
    int w[3];
    fx::detail::boxWidthsForGaussian(sigma, w);
    double variance = 0.0;
    for (int i : w) {
      EXPECT_EQ(i % 2, 1) << sigma;
      variance += (i * i - 1) / 12.0;
    }
    EXPECT_NEAR(std::sqrt(variance), sigma, 0.35) << sigma;
  }
  const auto photo = test::noisePicture(160, 120, 4);
  const auto exact = fx::unsharpMask(photo, 20.0f, 2.0f, fx::GaussianMethod::Exact);
  const auto boxes = fx::unsharpMask(photo, 20.0f, 2.0f, fx::GaussianMethod::Boxes);
  EXPECT_LE(test::meanAbsoluteDifference(*exact, *boxes), 2.0);
  EXPECT_GT(test::meanAbsoluteDifference(*exact, *photo), 10.0);
}

}  // namespace
