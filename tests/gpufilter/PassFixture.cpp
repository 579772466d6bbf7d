/*
 * Builds the inputs, expected output and three-input pass that the filter tests share, and
 * compares captures with what is wanted. inputA, inputB and inputC fill 64 × 48 images through
 * makeImage. expectedChannels derives the exact output from those same functions, so a change to
 * an input moves the expectation with it. preparePass creates the filter and sources on the given
 * context and hands them over only when every step succeeds. Pass::run then requests a capture and
 * renders by processing A, channelPassFault chains the two into one check, and difference reports
 * the first pixel that disagrees.
 */
#include "PassFixture.h"

#include <array>
#include <cstdint>
#include <sstream>

namespace gpufiltertest {

using Rgba = std::array<std::uint8_t, 4>;

Image inputA() {
  // With x at most 63 and y at most 47, 4x reaches 252 and 3y reaches 141, so no channel wraps in
  // its uint8 conversion. Likewise B's 5y reaches 235 and C's 2x reaches 126.
  return makeImage(kWidth, kHeight, [](int x, int y) { return Rgba{std::uint8_t(4 * x), std::uint8_t(3 * y), 11, 255}; });
}

Image inputB() {
  return makeImage(kWidth, kHeight, [](int x, int y) { return Rgba{std::uint8_t(x), std::uint8_t(5 * y), 13, 200}; });
}

Image inputC() {
  return makeImage(kWidth, kHeight, [](int x, int y) {
    // The checker's squares are 8 pixels wide, and an odd x/8 + y/8 gives blue 255. For example,
    // pixel (8, 0) is 255 and pixel (8, 8) is 0.
    const std::uint8_t blue = (x / 8 + y / 8) % 2 ? 255 : 0;
    return Rgba{std::uint8_t(2 * x), std::uint8_t(2 * y), blue, 100};
  });
}

const char* const kChannelShader =
    "void main() {\n"
    "  gl_FragColor = vec4(texture2D(u_image0, v_texCoord).r, texture2D(u_image1, v_texCoord).g,\n"
    "                      texture2D(u_image2, v_texCoord).b, texture2D(u_image1, v_texCoord).a);\n"
    "}\n";

Image expectedChannels() {
  const Image a = inputA(), b = inputB(), c = inputC();
  return makeImage(kWidth, kHeight, [&](int x, int y) {
    // For example, pixel (1, 2) has i = (2 × 64 + 1) × 4 = 516. It gives A.r 4, B.g 10, C.b 0 (its
    // square has x/8 + y/8 = 0) and B.a 200.
    const std::size_t i = (std::size_t(y) * kWidth + x) * 4;
    return Rgba{a.rgba[i], b.rgba[i + 1], c.rgba[i + 2], b.rgba[i + 3]};
  });
}

Pass preparePass(const std::shared_ptr<gpufilter::Context>& context, const char* shader, const Image& first,
                 const Image& second, const Image& third) {
  Pass pass;
  auto filter = std::make_unique<gpufilter::ThreeInputFilter>(context);
  // Any failed step returns early with every member still null. The objects made up to that point
  // are destroyed on return.
  if (!filter->init(shader)) return pass;
  auto a = gpufilter::ImageSource::create(context, first);
  auto b = gpufilter::ImageSource::create(context, second);
  auto c = gpufilter::ImageSource::create(context, third);
  if (!a || !b || !c || !a->addTarget(*filter)) return pass;
  // A stays unprocessed, so the process of A in Pass::run is the first render. B and C are
  // processed before they are attached.
  b->process();
  if (!b->addTarget(*filter)) return pass;
  c->process();
  if (!c->addTarget(*filter)) return pass;
  pass.filter = std::move(filter);
  pass.a = std::move(a);
  pass.b = std::move(b);
  pass.c = std::move(c);
  return pass;
}

Pass preparePass(const std::shared_ptr<gpufilter::Context>& context, const char* shader) {
  return preparePass(context, shader, inputA(), inputB(), inputC());
}

std::optional<Image> Pass::run() {
  // Call this only on a pass from a successful preparePass, because filter and a are dereferenced
  // unchecked.
  filter->useNextFrameForImageCapture();
  a->process();
  return filter->capture();
}

std::string channelPassFault(const std::shared_ptr<gpufilter::Context>& context) {
  // Each call builds a fresh pass and destroys it on return, so the context goes through a full
  // set-up, render and teardown every time.
  Pass pass = preparePass(context);
  if (!pass.filter) return "the pass could not be set up";
  return difference(pass.run(), expectedChannels());
}

std::string difference(const std::optional<Image>& got, const Image& want) {
  if (!got) return "no capture";
  std::ostringstream out;
  // Sizes are compared first so that the pixel loop, which walks want's bytes, never indexes got
  // past its end.
  if (got->width != want.width || got->height != want.height) {
    out << "size " << got->width << " x " << got->height << ", want " << want.width << " x " << want.height;
    return out.str();
  }
  for (std::size_t i = 0; i < want.rgba.size(); i += 4) {
    if (std::equal(want.rgba.begin() + i, want.rgba.begin() + i + 4, got->rgba.begin() + i)) continue;
    const std::size_t pixel = i / 4;
    // For example, i = 260 is pixel 65, which is reported as (1, 1) at width 64.
    out << "pixel (" << pixel % std::size_t(want.width) << ", " << pixel / std::size_t(want.width) << ") is ";
    for (int k = 0; k < 4; ++k) out << (k ? "," : "(") << int(got->rgba[i + k]);
    out << "), want ";
    for (int k = 0; k < 4; ++k) out << (k ? "," : "(") << int(want.rgba[i + k]);
    out << ")";
    return out.str();
  }
  return {};
}

}  // namespace gpufiltertest
