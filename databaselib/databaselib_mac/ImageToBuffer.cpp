#include "ImageToBuffer.h"

#include <cstdlib>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <string_view>

#include "ImageDecoder.h"
#include "ResourceLocator.h"

namespace {

// A resource is named with its extension, as a resource path lookup expects.
std::string resolve(const char* name, bool fromResource) {
  if (!fromResource) return name;
  if (std::string_view(name).find('.') == std::string_view::npos) return {};
  return bundle::findResource(name).string();
}

// Straight to premultiplied, rounded: (c * a + 127) / 255.
void premultiplyRow(const std::uint8_t* src, std::uint8_t* dst, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, src += 4, dst += 4) {
    const unsigned a = src[3];
    if (a == 255) {
      std::memcpy(dst, src, 4);
      continue;
    }
    dst[0] = static_cast<std::uint8_t>((src[0] * a + 127) / 255);
    dst[1] = static_cast<std::uint8_t>((src[1] * a + 127) / 255);
    dst[2] = static_cast<std::uint8_t>((src[2] * a + 127) / 255);
    dst[3] = static_cast<std::uint8_t>(a);
  }
}

// Premultiplied, top row first, written straight into the destination rows in the asked order.
void premultiplyInto(const std::uint8_t* src, int width, int height, std::uint8_t* dst, bool bottomFirst) {
  const std::size_t rowBytes = std::size_t(width) * 4;
  for (int y = 0; y < height; ++y) {
    const int target = bottomFirst ? height - 1 - y : y;
    premultiplyRow(src + rowBytes * y, dst + rowBytes * target, std::size_t(width));
  }
}

}  // namespace

int GetImageInfo(const char* name, bool fromResource, int* width, int* height, std::uint8_t* buffer,
                 int /*format: R, G, B, A either way*/) {
  if (!name || !width || !height) return -1;
  const std::string path = resolve(name, fromResource);
  if (path.empty()) return -1;

  if (!buffer) {
    int w = 0, h = 0;
    if (!imageio::readImageSize(path, w, h)) return -1;
    *width = w;
    *height = h;
    return 0;
  }

  if (*width == 0 || *height == 0) return -1;
  const bool bottomFirst = *height > 0;
  if (*height < 0) *height = -*height;
  const int w = *width, h = *height;
  // Sizes as the caller's buffer holds them: width * height * 4 bytes, each fitting an int.
  if (w < 0 || h < 0 || !(std::size_t(w) * std::size_t(h) <= imageio::kMaxPixels)) return -1;

  imageio::Image image;
  if (!imageio::readImage(path, image) || image.width == 0 || image.height == 0) return -1;

  if (image.width == w && image.height == h) {
    premultiplyInto(image.rgba.data(), w, h, buffer, bottomFirst);
    return 0;
  }
  // Premultiply first, so that scaling blends no colour of transparent pixels into its neighbours.
  cv::Mat premultiplied(image.height, image.width, CV_8UC4);
  premultiplyInto(image.rgba.data(), image.width, image.height, premultiplied.data, false);
  image.rgba = {};
  try {
    cv::Mat scaled;
    const bool shrinking = w <= image.width && h <= image.height;
    cv::resize(premultiplied, scaled, cv::Size(w, h), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::Mat target(h, w, CV_8UC4, buffer);
    if (bottomFirst) cv::flip(scaled, target, 0);
    else scaled.copyTo(target);
  } catch (const cv::Exception&) {
    return -1;
  }
  return 0;
}

BlurredImage* BlurImageBuffer(const std::uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0 || std::size_t(width) * std::size_t(height) > imageio::kMaxPixels) {
    return nullptr;
  }
  auto* blurred = new BlurredImage{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  const cv::Mat source(height, width, CV_8UC4, const_cast<std::uint8_t*>(rgba));
  cv::Mat target(height, width, CV_8UC4, blurred->rgba.data());
  cv::GaussianBlur(source, target, cv::Size(), 30.0, 30.0, cv::BORDER_CONSTANT);
  return blurred;
}

void ReleaseObject(BlurredImage* object) { delete object; }
