// The blur pass on the GPU filter layer, without X, against the CPU reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BlurFixture.h"
#include "Resources.h"
#include "TempDir.h"
#include "VariableBlurPass.h"
#include "VariableBlurReference.h"

namespace {

using fx::VariableBlurPass;
using fx::VariableBlurReference;
using test::BlurFixture;

class VariableBlurGpu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_context = gpufilter::Context::create(); }
  static void TearDownTestSuite() { s_context.reset(); }
  void SetUp() override {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
    ASSERT_NE(s_context, nullptr);
  }

  static std::optional<gpufilter::Image> run(VariableBlurPass& pass, const BlurFixture& f,
                                             const std::atomic<bool>& stop = s_never) {
    return pass.smooth({f.background.data(), f.rgbaBytesPerRow()}, f.radius.data(),
                       {f.cutout.data(), f.rgbaBytesPerRow()}, f.width, f.height, stop);
  }

  static std::shared_ptr<gpufilter::Context> s_context;
  static const std::atomic<bool> s_never;
};
std::shared_ptr<gpufilter::Context> VariableBlurGpu::s_context;
const std::atomic<bool> VariableBlurGpu::s_never{false};

VariableBlurReference reference(const BlurFixture& f) {
  return VariableBlurReference({f.background.data(), f.rgbaBytesPerRow(), f.radius.data(), f.cutout.data(),
                                f.rgbaBytesPerRow(), f.width, f.height});
}

// How closely GPU values follow the reference: the share within 2/255 and the largest gap.
struct Agreement {
  std::size_t values = 0, withinTwo = 0;
  int worst = 0;
  void add(std::uint8_t gpu, std::uint8_t cpu) {
    const int d = std::abs(int(gpu) - int(cpu));
    ++values;
    withinTwo += d <= 2;
    worst = std::max(worst, d);
  }
  // The GPU's linear filtering weighs in fixed point and its divisions may be an ulp off, so a
  // few values stray; the largest only where a soft matte edge leaves a tiny weight.
  void expectClose(const std::string& what) const {
    ASSERT_GT(values, 0u);
    EXPECT_GE(double(withinTwo) / double(values), 0.995) << what;
    EXPECT_LE(worst, 16) << what;
  }
};

// Both sizes through one pass object, each size its own case so that they run side by side.
class VariableBlurGpuSizes : public VariableBlurGpu, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(VariableBlurGpuSizes, FollowsTheReference) {
  const auto [w, h] = GetParam();
  const BlurFixture f = test::makeNoiseBlurFixture(w, h);
  VariableBlurPass pass(s_context);
  ASSERT_TRUE(pass.warmUp());  // a pass before: each pass starts anew
  const std::optional<gpufilter::Image> gpu = run(pass, f);
  ASSERT_TRUE(gpu);
  ASSERT_EQ(gpu->width, w);
  ASSERT_EQ(gpu->height, h);
  const std::vector<std::uint8_t> cpu = reference(f).render();
  Agreement agreement;
  for (std::size_t i = 0; i < cpu.size(); ++i) agreement.add(gpu->rgba[i], cpu[i]);
  agreement.expectClose(std::to_string(w) + "x" + std::to_string(h));
  // The blur did something: the fixture is not its own answer.
  EXPECT_NE(gpu->rgba, f.background);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VariableBlurGpuSizes,
                         ::testing::Values(std::pair{64, 48}, std::pair{128, 96}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_F(VariableBlurGpu, WidelySpacedSamplesOnAFullWidthStrip) {
  // 1472 wide: 6 samples a side, byte 12 spreads them 2.008 pixels apart.
  BlurFixture f = test::makeNoiseBlurFixture(1472, 64, 11);
  std::fill(f.radius.begin(), f.radius.end(), 12);
  VariableBlurPass pass(s_context);
  const std::optional<gpufilter::Image> gpu = run(pass, f);
  ASSERT_TRUE(gpu);
  const VariableBlurReference cpu = reference(f);
  std::mt19937 rng(5);
  Agreement agreement;
  for (int i = 0; i < 200; ++i) {
    const int x = std::uniform_int_distribution<int>(0, f.width - 1)(rng);
    const int y = std::uniform_int_distribution<int>(0, f.height - 1)(rng);
    const auto want = cpu.pixel(x, y);
    for (int c = 0; c < 4; ++c) agreement.add(gpu->rgba[(std::size_t(y) * f.width + x) * 4 + c], want[c]);
  }
  agreement.expectClose("strip");
}

TEST_F(VariableBlurGpu, ZeroRadiusIsThePhotoExactly) {
  // Bytes 0 on the left half, 6 on the right, no subject.
  BlurFixture f = test::makeNoiseBlurFixture(64, 48);
  std::fill(f.cutout.begin(), f.cutout.end(), 0);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) f.radius[std::size_t(y) * f.width + x] = x < f.width / 2 ? 0 : 6;
  VariableBlurPass pass(s_context);
  const std::optional<gpufilter::Image> gpu = run(pass, f);
  ASSERT_TRUE(gpu);
  int leftChanged = 0, rightKept = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const std::size_t i = (std::size_t(y) * f.width + x) * 4;
      const bool same = std::equal(&gpu->rgba[i], &gpu->rgba[i] + 4, &f.background[i]);
      (x < f.width / 2 ? leftChanged : rightKept) += (x < f.width / 2) != same;
    }
  EXPECT_EQ(leftChanged, 0);
  EXPECT_LE(rightKept, f.width * f.height / 200);
}

// Radii up to 5 only: a disc walked pixel by pixel, cheap to draw, since here what counts is
// where the bands fall.
BlurFixture smallRadii(int width, int height) {
  BlurFixture f = test::makeNoiseBlurFixture(width, height);
  for (std::uint8_t& b : f.radius) b = std::min<std::uint8_t>(b, 5);
  return f;
}

TEST_F(VariableBlurGpu, BandsEqualOneWholeRender) {
  const BlurFixture f = smallRadii(128, 96);
  VariableBlurPass pass(s_context);
  std::vector<int> bands;
  pass.setBandHook([&](int band) { bands.push_back(band); });
  const std::optional<gpufilter::Image> banded = run(pass, f);
  ASSERT_TRUE(banded);
  EXPECT_EQ(bands, (std::vector<int>{0, 1, 2}));  // 96 rows in bands of 32

  // The same filter and inputs drawn whole.
  auto filter = fx::MyGPUImageBlurFilter::create(s_context);
  ASSERT_NE(filter, nullptr);
  filter->setTexelWidth(1.0f / f.width);
  filter->setTexelHeight(1.0f / f.height);
  std::vector<std::uint8_t> radiusImage(std::size_t(f.width) * f.height * 4, 0);
  for (std::size_t i = 0; i < f.radius.size(); ++i) radiusImage[4 * i + 3] = f.radius[i];
  auto background = gpufilter::ImageSource::create(s_context, f.background.data(), f.width, f.height, f.rgbaBytesPerRow());
  auto radius = gpufilter::ImageSource::create(s_context, radiusImage.data(), f.width, f.height, f.rgbaBytesPerRow());
  auto cutout = gpufilter::ImageSource::create(s_context, f.cutout.data(), f.width, f.height, f.rgbaBytesPerRow());
  ASSERT_TRUE(background && radius && cutout);
  ASSERT_TRUE(background->addTarget(*filter) && radius->addTarget(*filter) && cutout->addTarget(*filter));
  radius->process();
  cutout->process();
  filter->useNextFrameForImageCapture();
  background->process();
  const std::optional<gpufilter::Image> whole = filter->capture();
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->rgba == banded->rgba);
}

TEST_F(VariableBlurGpu, StopEndsThePassWithinABand) {
  const BlurFixture f = smallRadii(128, 96);
  VariableBlurPass pass(s_context);
  std::atomic<bool> stop{false};
  std::vector<int> bands;
  pass.setBandHook([&](int band) {
    bands.push_back(band);
    if (band == 2) stop = true;
  });
  EXPECT_FALSE(run(pass, f, stop));
  EXPECT_EQ(bands, (std::vector<int>{0, 1, 2}));

  // Raised before the pass: nothing is rendered at all.
  bands.clear();
  EXPECT_FALSE(run(pass, f, stop));
  EXPECT_TRUE(bands.empty());

  // Lowered again, the same object passes once more.
  stop = false;
  pass.setBandHook({});
  EXPECT_TRUE(run(pass, test::makeNoiseBlurFixture(16, 16), stop));
}

TEST_F(VariableBlurGpu, NothingWithoutInputsContextOrShader) {
  const BlurFixture f = test::makeNoiseBlurFixture(16, 16);
  VariableBlurPass pass(s_context);
  const std::uint8_t* none = nullptr;
  EXPECT_FALSE(pass.smooth({none, 64}, f.radius.data(), {f.cutout.data(), 64}, 16, 16, s_never));
  EXPECT_FALSE(pass.smooth({f.background.data(), 64}, none, {f.cutout.data(), 64}, 16, 16, s_never));
  EXPECT_FALSE(pass.smooth({f.background.data(), 64}, f.radius.data(), {none, 64}, 16, 16, s_never));

  VariableBlurPass noContext(nullptr);
  EXPECT_FALSE(run(noContext, f));
  EXPECT_FALSE(noContext.warmUp());

  {
    test::TempDir empty;
    scene::Resources::setRoot(empty.path());
    EXPECT_FALSE(run(pass, f));
    scene::Resources::setRoot({});
  }
  EXPECT_TRUE(pass.warmUp());
  EXPECT_TRUE(run(pass, f));
}

}  // namespace
