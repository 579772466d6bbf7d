#pragma once
// The three-input pass the filter tests share: 64 × 48 inputs A, B and C, a shader that takes one
// channel of each, run in the blur job's order, and its exact expected output. Qt-free and without
// GL headers, so the Qt suite uses it too.

#include <memory>
#include <optional>
#include <string>

#include "Context.h"
#include "Image.h"
#include "ImageSource.h"
#include "ThreeInputFilter.h"

namespace gpufiltertest {

using gpufilter::Image;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A: red 4x, alpha 255. B: green 5y, alpha 200. C: blue checker of 8-pixel squares, alpha 100.
// Their other channels differ too, so a slot mix-up shows.
Image inputA();
Image inputB();
Image inputC();

// (A.r, B.g, C.b, B.a).
extern const char* const kChannelShader;
Image expectedChannels();

// An image of width × height whose pixel (x, y) is f(x, y).
template <typename F>
Image makeImage(int width, int height, F f) {
  Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto rgba = f(x, y);
      std::copy(rgba.begin(), rgba.end(), image.rgba.begin() + (std::size_t(y) * width + x) * 4);
    }
  }
  return image;
}

// A filter with its three sources, attached as the blur job does: the filter to unprocessed A;
// B processed, then attached; C processed, then attached. Nothing has rendered yet.
struct Pass {
  std::unique_ptr<gpufilter::ThreeInputFilter> filter;
  std::unique_ptr<gpufilter::ImageSource> a, b, c;

  // Asks for the capture, processes A (which renders) and captures.
  std::optional<Image> run();
};

// Null members when a step fails.
Pass preparePass(const std::shared_ptr<gpufilter::Context>& context, const char* shader, const Image& first,
                 const Image& second, const Image& third);
// The same with A, B and C.
Pass preparePass(const std::shared_ptr<gpufilter::Context>& context, const char* shader = kChannelShader);

// The whole channel pass; the empty string when its capture is exact, else what differs.
std::string channelPassFault(const std::shared_ptr<gpufilter::Context>& context);

// The first pixel where the two differ, as words; empty when they are equal.
std::string difference(const std::optional<Image>& got, const Image& want);

}  // namespace gpufiltertest
