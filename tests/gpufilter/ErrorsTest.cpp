// Refused shaders and sources: one stderr line each, and the context works on.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "PassFixture.h"

using namespace gpufiltertest;
using gpufilter::ImageSource;
using gpufilter::ThreeInputFilter;

namespace {

// Counts newlines: a one-line message ending in a newline counts 1, and text without a newline
// counts 0.
int lineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

struct ShaderCase {
  const char* name;
  const char* text;
  const char* message;  // a piece the one stderr line holds
};

const ShaderCase kBadShaders[] = {
    // "0:3(" is the text's own line 3, after the layer's declarations and the kit's prelude.
    {"SyntaxErrorOnLine3", "void main() {\n  vec4 c = vec4(1.0);\n  gl_FragColor = c +;\n}\n", "0:3("},
    {"UndeclaredName", "void main() {\n  gl_FragColor = nothing;\n}\n", "0:2("},
    {"UndefinedFunction", "vec4 f();\nvoid main() { gl_FragColor = f(); }\n", "cannot link"},
};

// One context, made once per suite, serves every shader case. SetUp asserts it exists, so a failed
// create fails each case instead of dereferencing null.
class GpuFilterErrors : public ::testing::TestWithParam<ShaderCase> {
 protected:
  static void SetUpTestSuite() { s_context = gpufilter::Context::create(); }
  static void TearDownTestSuite() { s_context.reset(); }
  void SetUp() override { ASSERT_NE(s_context, nullptr); }
  static std::shared_ptr<gpufilter::Context> s_context;
};
std::shared_ptr<gpufilter::Context> GpuFilterErrors::s_context;

}  // namespace

TEST_P(GpuFilterErrors, BadShaderFailsInitWithOneLineAndRendersNothing) {
  ThreeInputFilter filter(s_context);
  testing::internal::CaptureStderr();
  const bool ok = filter.init(GetParam().text);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  EXPECT_EQ(lineCount(err), 1) << err;
  EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;

  // All three sources are attached and processed after the failed init. If a refused filter could
  // draw, it would render here, but the capture stays empty and no uniform is found.
  auto a = ImageSource::create(s_context, inputA());
  auto b = ImageSource::create(s_context, inputB());
  auto c = ImageSource::create(s_context, inputC());
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(a->addTarget(filter) && b->addTarget(filter) && c->addTarget(filter));
  filter.useNextFrameForImageCapture();
  a->process();
  b->process();
  c->process();
  EXPECT_FALSE(filter.capture());
  EXPECT_EQ(filter.uniformLocation("u_image0"), -1);

  // A later good text makes it work; the context is undisturbed.
  ASSERT_TRUE(filter.init(kChannelShader));
  // This is the same filter with the same sources. B and C were processed above, so processing A
  // alone renders. channelPassFault then builds a separate pass on the shared context to show it
  // still works.
  filter.useNextFrameForImageCapture();
  a->process();
  EXPECT_EQ(difference(filter.capture(), expectedChannels()), "");
  EXPECT_EQ(channelPassFault(s_context), "");
}

// Each instance is named after its case's name field, so a failing case reads as its row in the
// table.
INSTANTIATE_TEST_SUITE_P(Shaders, GpuFilterErrors, ::testing::ValuesIn(kBadShaders),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct SourceCase {
  const char* name;
  int width, height;
  std::size_t bytesPerRow;  // 0: 4 × width
  bool nullPixels;
};

// Strides are in bytes. For width 4 a full row is 16, so 12 is one pixel short and 18 is not a
// multiple of four. std::size_t(-16) is what a negative int row length becomes when converted.
const SourceCase kBadSources[] = {
    {"ZeroWide", 0, 5, 16, false},
    {"NegativeWide", -1, 5, 16, false},
    {"WiderThanTheMaximum", 16385, 1, 0, false},
    {"NullPixels", 4, 4, 0, true},
    {"RowOnePixelShort", 4, 4, 4 * 4 - 4, false},
    {"RowNotAMultipleOfFour", 4, 4, 4 * 4 + 2, false},
    {"RowAsANegativeInt", 4, 4, std::size_t(-16), false},
};

class GpuFilterSourceErrors : public ::testing::TestWithParam<SourceCase> {};

}  // namespace

TEST_P(GpuFilterSourceErrors, RefusedWithOneLineBeforeAnyUpload) {
  // Each case gets a fresh context, so a refused source cannot disturb another case. The pass at
  // the end shows this context still works.
  auto context = gpufilter::Context::create();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->maxTextureSize(), 16384) << "the table assumes llvmpipe's limit";
  const SourceCase& c = GetParam();
  // Big enough for every case that is not about the buffer, so a wrong check reads no further.
  std::vector<std::uint8_t> pixels(std::size_t(16385) * 4 * 2, 1);
  // A zero bytesPerRow means a tight row of 4 bytes per pixel, with a negative width counted as 0
  // so it cannot wrap to a huge size. For example, WiderThanTheMaximum gets 16385 × 4 = 65540
  // bytes, inside the 131080-byte buffer.
  const std::size_t stride = c.bytesPerRow ? c.bytesPerRow : std::size_t(std::max(c.width, 0)) * 4;
  testing::internal::CaptureStderr();
  auto source = ImageSource::create(context, c.nullPixels ? nullptr : pixels.data(), c.width, c.height, stride);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(lineCount(err), 1) << err;
  EXPECT_EQ(channelPassFault(context), "");
}

INSTANTIATE_TEST_SUITE_P(Sources, GpuFilterSourceErrors, ::testing::ValuesIn(kBadSources),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GpuFilterSourceErrorsOfImages, ShortBufferRefused) {
  auto context = gpufilter::Context::create();
  ASSERT_NE(context, nullptr);
  Image image = inputA();
  // The buffer is now one byte short of width × height × 4.
  image.rgba.resize(image.rgba.size() - 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ImageSource::create(context, image), nullptr);
  EXPECT_EQ(lineCount(testing::internal::GetCapturedStderr()), 1);
  // A null context is refused as well; its stderr is neither captured nor counted.
  EXPECT_EQ(ImageSource::create(nullptr, inputA()), nullptr);
}
