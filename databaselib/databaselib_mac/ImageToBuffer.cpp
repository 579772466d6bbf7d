#include "ImageToBuffer.h"

#include <climits>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <string_view>

#include "BundledImage.h"
#include "FittedPicture.h"
#include "ImageDecoder.h"
#include "ResourceLocator.h"

namespace {

// A resource is named with its extension, as a resource path lookup expects.
std::string resolve(const char* name, bool fromResource) {
  if (!fromResource) return name;
  if (std::string_view(name).find('.') == std::string_view::npos) return {};
  return bundle::findResource(name).string();
}

}  // namespace

int GetImageInfo(const char* name, bool fromResource, int* width, int* height, std::uint8_t* buffer,
                 int /*format: R, G, B, A either way*/) {
  if (!name || !width || !height) return -1;
  // The bundle's pictures decode in this process, never in the decoder helper, which may be busy
  // or stalled while the window waits for them.
  const std::string path = resolve(name, fromResource);
  if (path.empty()) return -1;

  if (!buffer) {
    int w = 0, h = 0;
    if (!imageio::readImageSizeAnywhere(path, w, h)) return -1;
    *width = w;
    *height = h;
    return 0;
  }

  if (*width <= 0 || *height == 0 || *height == INT_MIN) return -1;
  const bool bottomFirst = *height > 0;
  if (*height < 0) *height = -*height;
  const int w = *width, h = *height;
  // The caller's buffer holds width * height * 4 bytes, which must fit an int.
  if (std::size_t(w) * std::size_t(h) > imageio::kMaxPixels) return -1;

  // Decoded straight into the buffer when no scaling is needed; else into a picture of its own
  // size, premultiplied first so that scaling blends no colour of transparent pixels.
  cv::Mat picture;
  const imageio::PixelLayout layout{.bottomRowFirst = bottomFirst, .premultiplied = true};
  const bool decoded = imageio::readImageAnywhere(path, [&](int pictureWidth, int pictureHeight) {
    if (pictureWidth == w && pictureHeight == h) return buffer;
    picture.create(pictureHeight, pictureWidth, CV_8UC4);
    return picture.data;
  }, layout);
  if (!decoded) return -1;
  if (picture.empty()) return 0;
  try {
    // Rows already in the asked order: scaling maps them symmetrically.
    imageio::scalePixels(picture.data, picture.cols, picture.rows, buffer, w, h);
  } catch (const cv::Exception&) {
    return -1;
  }
  return 0;
}

std::string ImageFilePath(const char* name, bool fromResource) {
  return name ? resolve(name, fromResource) : std::string();
}

int GetImageHeaderSize(const char* name, bool fromResource, int* width, int* height) {
  if (!name || !width || !height) return -1;
  const std::string path = resolve(name, fromResource);
  int w = 0, h = 0;
  bool byDecoder = false;
  if (path.empty()) return -1;
  if (!imageio::readHeaderSizeHere(path, w, h, byDecoder)) return byDecoder ? 1 : -1;
  *width = w;
  *height = h;
  return 0;
}

BlurredImage* BlurImageBuffer(const std::uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0 || std::size_t(width) * std::size_t(height) > imageio::kMaxPixels) {
    return nullptr;
  }
  try {
    auto blurred = std::make_unique<BlurredImage>(
        BlurredImage{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)});
    const cv::Mat source(height, width, CV_8UC4, const_cast<std::uint8_t*>(rgba));
    cv::Mat target(height, width, CV_8UC4, blurred->rgba.data());
    cv::GaussianBlur(source, target, cv::Size(), 30.0, 30.0, cv::BORDER_CONSTANT);
    return blurred.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

void ReleaseObject(BlurredImage* object) { delete object; }
