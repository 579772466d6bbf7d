// Banded renders: byte for byte the whole draw, a stop check before each band, a stop that ends
// the render without a frame.
#include <gtest/gtest.h>

#include "PassFixture.h"

using namespace gpufiltertest;

namespace {

// Depends on the position and on samples of all three slots taken away from it.
constexpr const char* kMixingShader =
    "void main() {\n"
    "  vec4 a = texture2D(u_image0, v_texCoord + vec2(0.013, -0.021));\n"
    "  vec4 b = texture2D(u_image1, v_texCoord.yx);\n"
    "  vec4 c = texture2D(u_image2, vec2(1.0) - v_texCoord);\n"
    "  gl_FragColor = vec4(fract(a.r + 3.7 * v_texCoord.x), b.g * v_texCoord.y,\n"
    "                      mix(c.b, a.g, 0.3), 0.5 + 0.5 * c.a * b.a);\n"
    "}\n";

// One table row: a name for the test title, the fragment shader and the band height in rows.
struct BandCase {
  const char* shaderName;
  const char* shader;
  int rows;
};

// For example, {"Mixing", ..., 7} gives "MixingIn7Rows".
std::string caseName(const ::testing::TestParamInfo<BandCase>& info) {
  return std::string(info.param.shaderName) + "In" + std::to_string(info.param.rows) + "Rows";
}

// One context serves every case of the suite. It is made before the first case and released after
// the last, and SetUp fails each case if it could not be made.
class GpuFilterBands : public ::testing::TestWithParam<BandCase> {
 protected:
  static void SetUpTestSuite() { s_context = gpufilter::Context::create(); }
  static void TearDownTestSuite() { s_context.reset(); }
  void SetUp() override { ASSERT_NE(s_context, nullptr); }
  static std::shared_ptr<gpufilter::Context> s_context;
};
std::shared_ptr<gpufilter::Context> GpuFilterBands::s_context;

}  // namespace

TEST_P(GpuFilterBands, EqualTheWholeDrawAskingStopBeforeEachBand) {
  const BandCase& c = GetParam();
  Pass pass = preparePass(s_context, c.shader);
  ASSERT_NE(pass.filter, nullptr);
  // The unbanded render is the reference that each banded render must match byte for byte.
  const auto whole = pass.run();
  ASSERT_TRUE(whole);

  int asked = 0;
  // The callback counts its calls and never asks to stop.
  pass.filter->setBanding(c.rows, [&] {
    ++asked;
    return false;
  });
  EXPECT_EQ(difference(pass.run(), *whole), "");
  // One call per band, rounding up. For a height of 100 in 7-row bands, (100 + 6) / 7 = 15 calls;
  // with 100-row bands it is 1.
  EXPECT_EQ(asked, (kHeight + c.rows - 1) / c.rows);
  EXPECT_FALSE(pass.filter->renderStopped());
}

INSTANTIATE_TEST_SUITE_P(Table, GpuFilterBands,
                         ::testing::Values(BandCase{"Channels", kChannelShader, 1},
                                           BandCase{"Channels", kChannelShader, 7},
                                           BandCase{"Channels", kChannelShader, 32},
                                           BandCase{"Channels", kChannelShader, 100},
                                           BandCase{"Mixing", kMixingShader, 1},
                                           BandCase{"Mixing", kMixingShader, 7},
                                           BandCase{"Mixing", kMixingShader, 32},
                                           BandCase{"Mixing", kMixingShader, 100}),
                         caseName);

TEST(GpuFilterBandsStopped, StopEndsTheRenderWithoutAFrame) {
  auto context = gpufilter::Context::create();
  ASSERT_NE(context, nullptr);
  Pass pass = preparePass(context);
  ASSERT_NE(pass.filter, nullptr);
  int asked = 0;
  // The callback returns true on its third call, so the render stops before the third band.
  pass.filter->setBanding(7, [&] { return ++asked == 3; });
  // A stopped render yields no frame.
  EXPECT_FALSE(pass.run());
  EXPECT_EQ(asked, 3) << "two bands drawn, the third refused";
  EXPECT_TRUE(pass.filter->renderStopped());

  // Banding off: the next render is whole and kept.
  pass.filter->setBanding(0, nullptr);
  EXPECT_EQ(difference(pass.run(), expectedChannels()), "");
  EXPECT_FALSE(pass.filter->renderStopped());

  // A stop at the first band; the render after, without banding, is whole again.
  pass.filter->setBanding(16, [] { return true; });
  EXPECT_FALSE(pass.run());
  EXPECT_TRUE(pass.filter->renderStopped());
  // A null callback with a band height set gives a whole frame again.
  pass.filter->setBanding(16, nullptr);
  EXPECT_EQ(difference(pass.run(), expectedChannels()), "");
}
