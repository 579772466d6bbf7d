// The filter pass without X: slots, the render rule, sampling positions, output size, uniforms.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "PassFixture.h"

using namespace gpufiltertest;
using gpufilter::ImageSource;
using gpufilter::ThreeInputFilter;

namespace {

// One context serves each suite below. SetUp asserts that DISPLAY is unset, showing these passes
// run without an X server, and that the context was made.
class GpuFilterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_context = gpufilter::Context::create(); }
  static void TearDownTestSuite() { s_context.reset(); }
  void SetUp() override {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
    ASSERT_NE(s_context, nullptr);
  }
  static std::shared_ptr<gpufilter::Context> s_context;
};
std::shared_ptr<gpufilter::Context> GpuFilterTest::s_context;

// This shader reads only slot 0, so the other two slots just need filled, processed sources for a
// render to happen.
constexpr const char* kPassThrough = "void main() { gl_FragColor = texture2D(u_image0, v_texCoord); }\n";

Image solid(int width, int height, std::array<std::uint8_t, 4> rgba) {
  return makeImage(width, height, [&](int, int) { return rgba; });
}

}  // namespace

using GpuFilterPass = GpuFilterTest;

TEST_F(GpuFilterPass, CapturesEachInputsChannelExactlyInTheBlurJobsOrder) {
  Pass pass = preparePass(s_context);
  ASSERT_NE(pass.filter, nullptr);
  EXPECT_EQ(difference(pass.run(), expectedChannels()), "");
  // Handed over once.
  EXPECT_FALSE(pass.filter->capture());
}

TEST_F(GpuFilterPass, NothingIsKeptWithoutACaptureRequest) {
  Pass pass = preparePass(s_context);
  ASSERT_NE(pass.filter, nullptr);
  // Processing A renders, because all three slots hold processed sources, but without a request no
  // image is kept.
  pass.a->process();
  EXPECT_FALSE(pass.filter->capture());
  // The request holds for the next render, which processing any source again makes.
  pass.filter->useNextFrameForImageCapture();
  pass.c->process();
  EXPECT_EQ(difference(pass.filter->capture(), expectedChannels()), "");
}

// With only two of the three slots filled, processing both sources gives no capture even though a
// capture was requested.
TEST_F(GpuFilterPass, TwoFilledSlotsRenderNothing) {
  ThreeInputFilter filter(s_context);
  ASSERT_TRUE(filter.init(kChannelShader));
  auto a = ImageSource::create(s_context, inputA());
  auto b = ImageSource::create(s_context, inputB());
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->addTarget(filter));
  ASSERT_TRUE(b->addTarget(filter));
  filter.useNextFrameForImageCapture();
  a->process();
  b->process();
  EXPECT_FALSE(filter.capture());
}

// The full pass runs first, so the later captures start from a known exact render.
TEST_F(GpuFilterPass, SlotsFillLowestFreeFirstAndHoldThree) {
  Pass pass = preparePass(s_context);
  ASSERT_NE(pass.filter, nullptr);
  ASSERT_EQ(difference(pass.run(), expectedChannels()), "");
  auto extra = ImageSource::create(s_context, inputA());
  ASSERT_NE(extra, nullptr);
  EXPECT_FALSE(extra->addTarget(*pass.filter)) << "a fourth input";
  EXPECT_FALSE(pass.b->addTarget(*pass.filter)) << "one source in two slots";

  // Freeing slot 1 and attaching A's copy there swaps red into green's place: the output's green
  // now comes from A (3y), its alpha from A (255).
  pass.b->removeAllTargets();
  // After removeAllTargets, slot 1 is the lowest free slot. extra lands there, and A's pixels
  // answer the shader's u_image1 reads.
  ASSERT_TRUE(extra->addTarget(*pass.filter));
  pass.filter->useNextFrameForImageCapture();
  extra->process();
  const Image a = inputA(), c = inputC();
  const Image want = makeImage(kWidth, kHeight, [&](int x, int y) {
    const std::size_t i = (std::size_t(y) * kWidth + x) * 4;
    return std::array<std::uint8_t, 4>{a.rgba[i], a.rgba[i + 1], c.rgba[i + 2], a.rgba[i + 3]};
  });
  EXPECT_EQ(difference(pass.filter->capture(), want), "");

  // A destroyed source leaves its slot empty: nothing renders until it is filled again.
  pass.c.reset();
  pass.filter->useNextFrameForImageCapture();
  pass.a->process();
  EXPECT_FALSE(pass.filter->capture());
}

TEST_F(GpuFilterPass, SourcesOfAnotherContextAreRefused) {
  // The source made on this second context is refused by a filter of s_context.
  auto other = gpufilter::Context::create();
  ASSERT_NE(other, nullptr);
  ThreeInputFilter filter(s_context);
  ASSERT_TRUE(filter.init(kChannelShader));
  auto foreign = ImageSource::create(other, inputA());
  ASSERT_NE(foreign, nullptr);
  EXPECT_FALSE(foreign->addTarget(filter));
}

using GpuFilterSampling = GpuFilterTest;

TEST_F(GpuFilterSampling, OutputPixelsSampleInputsAtTheirCentres) {
  // Black and white, 2 × 1, drawn at 4 × 1: linear sampling at x = 1/8, 3/8, 5/8, 7/8.
  const Image ramp = makeImage(2, 1, [](int x, int) {
    const std::uint8_t v = x ? 255 : 0;
    return std::array<std::uint8_t, 4>{v, v, v, 255};
  });
  // B and C are 1 × 1 transparent sources. They fill slots 1 and 2 only so that the pass renders,
  // and kPassThrough ignores them.
  Pass pass = preparePass(s_context, kPassThrough, ramp, solid(1, 1, {0, 0, 0, 0}), solid(1, 1, {0, 0, 0, 0}));
  ASSERT_NE(pass.filter, nullptr);
  // Drawing slot 0's 2 × 1 input into 4 × 1 makes the output pixels sample between texels.
  pass.filter->setOutputSize(4, 1);
  const auto capture = pass.run();
  ASSERT_TRUE(capture);
  ASSERT_EQ(capture->width, 4);
  ASSERT_EQ(capture->height, 1);
  // The texel centres lie at 1/4 and 3/4. At 3/8 the blend is a quarter of the way, so 0.25 × 255
  // = 63.75 → 64. At 5/8 it is 191.25 → 191. At 1/8 and 7/8, outside the centres, the edge values
  // 0 and 255 apply. The tolerance of 1 covers rounding.
  const int want[] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(capture->rgba[std::size_t(x) * 4], want[x], 1) << "x " << x;

  // The same pixels with 16 bytes of padding after each row, which must not be read as pixels.
  std::vector<std::uint8_t> padded(2 * 4 + 16, 77);
  std::copy(ramp.rgba.begin(), ramp.rgba.end(), padded.begin());
  // The row stride is the whole 24-byte buffer: 8 bytes of pixels followed by 16 bytes of 77.
  auto paddedSource = ImageSource::create(s_context, padded.data(), 2, 1, padded.size());
  ASSERT_NE(paddedSource, nullptr);
  // Replacing pass.a destroys the old A and frees slot 0, which the padded source then fills.
  pass.a = std::move(paddedSource);
  ASSERT_TRUE(pass.a->addTarget(*pass.filter));
  // The capture is compared with the unpadded one, so any padding read as pixels shows up as a
  // change.
  EXPECT_EQ(difference(pass.run(), *capture), "");
}

TEST_F(GpuFilterSampling, RowsArriveUnflippedWithPadding) {
  // Each row a colour of its own, in a buffer with 5 pixels of padding per row.
  const int width = 3, height = 4;
  // Each row is 32 bytes: 12 bytes of pixels and 20 of padding filled with 99.
  const std::size_t stride = (width + 5) * 4;
  std::vector<std::uint8_t> pixels(stride * height, 99);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = pixels.data() + std::size_t(y) * stride + std::size_t(x) * 4;
      // Red is 10y + x, naming each pixel; for example, (2, 3) gives 32. Green is 60 + y, naming
      // the row, so a flipped upload would show as green in reverse order.
      p[0] = std::uint8_t(10 * y + x);
      p[1] = std::uint8_t(60 + y);
      p[2] = 7;
      p[3] = 255;
    }
  }
  ThreeInputFilter filter(s_context);
  ASSERT_TRUE(filter.init(kPassThrough));
  auto source = ImageSource::create(s_context, pixels.data(), width, height, stride);
  auto second = ImageSource::create(s_context, solid(1, 1, {}));
  auto third = ImageSource::create(s_context, solid(1, 1, {}));
  ASSERT_TRUE(source && second && third);
  // The two solid sources are processed before they are attached. That makes the later process of
  // source the one that renders.
  second->process();
  third->process();
  ASSERT_TRUE(source->addTarget(filter) && second->addTarget(filter) && third->addTarget(filter));
  filter.useNextFrameForImageCapture();
  source->process();
  const Image want = makeImage(width, height, [](int x, int y) {
    return std::array<std::uint8_t, 4>{std::uint8_t(10 * y + x), std::uint8_t(60 + y), 7, 255};
  });
  EXPECT_EQ(difference(filter.capture(), want), "");
}

TEST_F(GpuFilterSampling, OutputTakesSlotZerosSizeUnlessSet) {
  // Slot 0 is 32 × 24 while B and C are 64 × 48, so a 32 × 24 capture shows the size comes from
  // slot 0.
  Pass pass = preparePass(s_context, kChannelShader, solid(32, 24, {1, 2, 3, 4}), inputB(), inputC());
  ASSERT_NE(pass.filter, nullptr);
  auto capture = pass.run();
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->width, 32);
  EXPECT_EQ(capture->height, 24);

  pass.filter->setOutputSize(5, 7);
  capture = pass.run();
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->width, 5);
  EXPECT_EQ(capture->height, 7);

  // Setting the size to 0 × 0 returns the output to slot 0's size, a width of 32.
  pass.filter->setOutputSize(0, 0);
  capture = pass.run();
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->width, 32);
}

using GpuFilterUniforms = GpuFilterTest;

TEST_F(GpuFilterUniforms, ValuesSetBeforeInputsArriveHoldUntilChanged) {
  constexpr const char* kShader =
      "uniform float u_a;\n"
      "uniform float u_b;\n"
      "void main() { gl_FragColor = vec4(u_a, u_b, 0.0, 1.0); }\n";
  ThreeInputFilter filter(s_context);
  ASSERT_TRUE(filter.init(kShader));
  // The uniforms are set right after init, before any source exists, using both the name form and
  // the location form.
  EXPECT_TRUE(filter.setFloat("u_a", 0.25f));
  const int b = filter.uniformLocation("u_b");
  ASSERT_GE(b, 0);
  filter.setFloat(b, 0.75f);
  EXPECT_EQ(filter.uniformLocation("unused"), -1);
  EXPECT_FALSE(filter.setFloat("unused", 1));
  filter.setFloat(-1, 1);  // does nothing

  auto a = ImageSource::create(s_context, inputA());
  auto bSource = ImageSource::create(s_context, inputB());
  auto c = ImageSource::create(s_context, inputC());
  ASSERT_TRUE(a && bSource && c);
  ASSERT_TRUE(a->addTarget(filter) && bSource->addTarget(filter) && c->addTarget(filter));
  bSource->process();
  c->process();
  filter.useNextFrameForImageCapture();
  a->process();
  auto capture = filter.capture();
  ASSERT_TRUE(capture);
  // 0.25 × 255 = 63.75 and 0.75 × 255 = 191.25, so every pixel holds 64 and 191 within 1.
  for (std::size_t i = 0; i < capture->rgba.size(); i += 4) {
    ASSERT_NEAR(capture->rgba[i], 64, 1) << "pixel " << i / 4;
    ASSERT_NEAR(capture->rgba[i + 1], 191, 1) << "pixel " << i / 4;
    ASSERT_EQ(capture->rgba[i + 2], 0);
    ASSERT_EQ(capture->rgba[i + 3], 255);
  }

  // Only u_a changes: 0.5 × 255 = 127.5 → 128, while u_b's earlier 191 stays.
  EXPECT_TRUE(filter.setFloat("u_a", 0.5f));
  filter.useNextFrameForImageCapture();
  a->process();
  capture = filter.capture();
  ASSERT_TRUE(capture);
  EXPECT_NEAR(capture->rgba[0], 128, 1);
  EXPECT_NEAR(capture->rgba[1], 191, 1) << "u_b kept";
}
