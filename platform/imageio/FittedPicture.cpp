/*
 * Reads a picture fitted to a longest side into the painting document's layout. readFittedPicture
 * first takes the header size into judgedWidth and judgedHeight, then decodes a bundled file here
 * (whole, then scaled by scalePixels only when fitting changes its size) or any other file through
 * readFittedImage. Both paths write through a destination made by into, which sizes the picture's
 * buffer when the decoder reports its size. The work goes into a local picture moved to out only
 * on success, so out keeps its old contents on every failure.
 */
#include "FittedPicture.h"

#include <exception>
#include <opencv2/imgproc.hpp>

#include "BundledImage.h"
#include "HugePages.h"
#include "ImageDecoder.h"

namespace imageio {
namespace {

constexpr PixelLayout kDocumentLayout{.bottomRowFirst = true, .premultiplied = true};

PixelDestination into(FittedPicture& picture) {
  // Captures the picture by reference, so it must outlive the destination. The pointer returned
  // stays valid only until rgba is sized again. The byte count is multiplied in size_t, so 40000 x
  // 40000 x 4 does not overflow int.
  return [&picture](int width, int height) {
    picture.width = width;
    picture.height = height;
    detail::sizeForWriting(picture.rgba, std::size_t(width) * std::size_t(height) * 4);
    return picture.rgba.data();
  };
}

// The program's own pictures are small: decoded whole here, and scaled after, should one not be.
bool readBundledFitted(const std::string& path, int longest, FittedPicture& picture) {
  FittedPicture whole;
  if (!readBundledImage(path, into(whole), kDocumentLayout)) return false;
  int width = whole.width, height = whole.height;
  fitSize(width, height, longest);
  // When fitting leaves the decoded size, the buffer is moved over without scaling or copying.
  if (width == whole.width && height == whole.height) {
    picture.width = width;
    picture.height = height;
    picture.rgba = std::move(whole.rgba);
    return true;
  }
  // Sizes picture's buffer to the fitted size before scalePixels writes into it.
  into(picture)(width, height);
  scalePixels(whole.rgba.data(), whole.width, whole.height, picture.rgba.data(), width, height);
  return true;
}

}  // namespace

bool readFittedPicture(const std::string& path, int longest, FittedPicture& out) {
  try {
    FittedPicture picture;
    if (!readHeaderSize(path, picture.judgedWidth, picture.judgedHeight)) return false;
    const bool decoded = isBundledFile(path) ? readBundledFitted(path, longest, picture)
                                             : readFittedImage(path, longest, into(picture), kDocumentLayout);
    if (!decoded) return false;
    out = std::move(picture);
    return true;
  } catch (const std::exception&) {
    return false;  // memory for the picture
  }
}

void scalePixels(const std::uint8_t* pixels, int width, int height, std::uint8_t* to, int toWidth, int toHeight) {
  // Both Mats wrap the caller's buffers without copying; the const_cast only suits cv::Mat's
  // constructor, and from is only read.
  const cv::Mat from(height, width, CV_8UC4, const_cast<std::uint8_t*>(pixels));
  cv::Mat target(toHeight, toWidth, CV_8UC4, to);
  // Both sides must shrink or stay for area averaging; a picture growing along either side is
  // scaled bilinearly.
  const bool shrinking = toWidth <= width && toHeight <= height;
  // target already has the requested size and type, so cv::resize writes straight into to.
  cv::resize(from, target, target.size(), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
}

}  // namespace imageio
