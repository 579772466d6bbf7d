// Construction, loads of the photo and of trimaps, and the host's pixels.
#include "sharedmatting.h"

#include <cstdint>
#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "Guarded.h"
#include "HugePages.h"
#include "ImageDecoder.h"
#include "OneCut.h"

namespace {

// The file trimap load has its own message. The image and memory-trimap loads share the other two,
// printed either directly or by guarded.
const char kImageFailed[] = "Loading Image Failed!";
const char kTrimapFailed[] = "Loading Trimap Failed!";
const char kTrimapFileFailed[] = "Loading m_pTrimap Failed!";

// A decoded picture as 3-channel BGR.
bool toBGR(const imageio::Image& image, cv::Mat& out) {
  // The buffer must hold exactly four bytes per pixel. A 3 by 2 picture needs 24 bytes, and any
  // other length is refused before a Mat header is laid over it.
  if (image.width < 1 || image.height < 1 || image.rgba.size() != std::size_t(image.width) * image.height * 4)
    return false;
  // The header borrows the decoded bytes without copying. cvtColor writes a new three-channel
  // buffer into out, so out never points into image.
  const cv::Mat rgba(image.height, image.width, CV_8UC4, const_cast<std::uint8_t*>(image.rgba.data()));
  cv::cvtColor(rgba, out, cv::COLOR_RGBA2BGR);
  return true;
}

// Checks only the pointer, a positive size and 1 to 4 channels. Each caller decides whether the
// size must match the photo.
bool validTrimapBuffer(const unsigned char* bytes, int width, int height, int channels) {
  return bytes && width >= 1 && height >= 1 && channels >= 1 && channels <= 4;
}

}  // namespace

SharedMatting::SharedMatting(ShowMatteCallback showMatte, TrimapMaskCallback trimapMask, StatusCallback status)
    : m_pfnShowMatte(std::move(showMatte)), m_pfnTrimapMask(std::move(trimapMask)), m_pfnStatus(std::move(status)) {}

SharedMatting::~SharedMatting() { releaseImages(); }

// Fits the photo inside 240 by 320 when it is taller than wide, or 320 by 240 otherwise, keeping
// its aspect ratio. A photo already inside those bounds keeps its size.
void SharedMatting::getSmallImageSize(int& width, int& height) {
  // Products such as h * 320 are taken in 64 bits, so no int side can overflow them.
  const std::int64_t w = width, h = height;
  const float a = float(width) / float(height);
  std::int64_t nw = w, nh = h;
  if (w < h) {
    // Example: 600 by 700 has aspect 0.857 and a width over 240, so it becomes 240 by 700*240/600
    // = 280.
    if (a > 0.75f && w > 240) {
      nh = h * 240 / w;
      nw = 240;
    } else if (a <= 0.75f && h > 320) {
      nw = w * 320 / h;
      nh = 320;
    }
  } else {
    // Example: 1920 by 1080 has aspect 1.78 and a width over 320, so it becomes 320 by
    // 1080*320/1920 = 180.
    if (a > 1.3333334f && w > 320) {
      nh = h * 320 / w;
      nw = 320;
    } else if (a <= 1.3333334f && h > 240) {
      nw = w * 240 / h;
      nh = 240;
    }
  }
  // A very long and thin photo would truncate its short side to 0.
  width = int(nw < 1 ? 1 : nw);
  height = int(nh < 1 ? 1 : nh);
}

// Always yields exactly the requested size with bilinear filtering; the last argument is not read.
void SharedMatting::resizeImage(const cv::Mat& source, int width, int height, cv::Mat& destination, int) {
  cv::resize(source, destination, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
}

// Every buffer, size, statistic and sample list returns to empty or zero. Loads call this first,
// failures call it to leave nothing half loaded, and the destructor calls it too.
void SharedMatting::releaseImages() {
  m_image.release();
  m_imageBGR.release();
  m_sourceImage.release();
  m_trimap.release();
  m_matte.release();
  m_result.release();
  m_foreground.release();
  m_sampleIndex = {};
  m_trimapValue = {};
  m_alpha = {};
  m_hostPixels = {};
  m_hostWidth = m_hostHeight = 0;
  m_nWidth = m_nHeight = m_nChannels = 0;
  m_mask.release();
  m_binaryMask.release();
  m_binImage.release();
  m_nBinCount = 0;
  m_fEdgeVariance = 0.f;
  m_rect = cv::Rect();
  clearSamples();
}

void SharedMatting::clearSamples() {
  m_unknownPixels = {};
  m_tuples = {};
  m_ftuples = {};
}

void SharedMatting::setStop(bool stop) {
  m_bStop.store(stop);
  stopOneCut();
}

int SharedMatting::failLoad() {
  releaseImages();
  std::printf("%s\n", kImageFailed);
  return -1;
}

// The photo becomes the working image (full size) or the source of a reduced one, with the
// tables, the matte and, for cuts, the label masks and OneCut's colour statistics.
void SharedMatting::takePhoto(const cv::Mat& photo, bool workingSize) {
  if (workingSize) {
    // A reduced load keeps the full photo in m_sourceImage and works on the resized copy in
    // m_image.
    m_sourceImage = photo;
    int w = photo.cols, h = photo.rows;
    getSmallImageSize(w, h);
    resizeImage(photo, w, h, m_image, 1);
  } else {
    m_image = photo;
  }
  m_nWidth = m_image.cols;
  m_nHeight = m_image.rows;
  m_nChannels = m_image.channels();
  // The per-pixel tables are sized as a size_t product, so their length matches the working
  // image's pixel count.
  const std::size_t cells = std::size_t(m_nWidth) * std::size_t(m_nHeight);
  m_sampleIndex.assign(cells, 0);
  m_trimapValue.assign(cells, 0);
  m_alpha.assign(cells, 0);
  m_matte.create(m_nHeight, m_nWidth, CV_8UC1);
  m_foreground.create(m_nHeight, m_nWidth, CV_8UC3);
  // Four-channel photos from memory loads get a separate BGR copy; three-channel photos share
  // their buffer with m_imageBGR.
  if (m_nChannels == 4)
    cv::cvtColor(m_image, m_imageBGR, cv::COLOR_BGRA2BGR);
  else
    m_imageBGR = m_image;
  // Full-size loads stop here, without masks, colour bins or edge variance; only reduced loads
  // prepare the cut.
  if (!workingSize) return;

  m_mask.create(m_nHeight, m_nWidth, CV_8UC1);
  m_binaryMask.create(m_nHeight, m_nWidth, CV_8UC1);
  resetMasks();
  // The cut's rectangle starts as the whole working image.
  m_rect = cv::Rect(0, 0, m_nWidth, m_nHeight);
  m_binImage.create(m_nHeight, m_nWidth, CV_32FC1);
  computeColorBins(m_binImage, m_imageBGR, kOneCutBinsPerChannel, m_nBinCount);
  computeEdgeVariance(m_imageBGR, kOneCutRadius, m_fEdgeVariance);
}

// A load that fails half-way leaves the object released, never half loaded.
void SharedMatting::takePhotoOrRelease(const cv::Mat& photo, bool workingSize) {
  try {
    takePhoto(photo, workingSize);
  } catch (...) {
    releaseImages();
    throw;
  }
}

int SharedMatting::loadFile(const std::string& path, bool workingSize, int* width, int* height) {
  imageio::Image image;
  if (!imageio::readImage(path, image)) return failLoad();
  return loadPicture(image, workingSize, width, height);
}

int SharedMatting::loadPicture(const imageio::Image& image, bool workingSize, int* width, int* height) {
  releaseImages();
  cv::Mat photo;
  if (!toBGR(image, photo)) return failLoad();
  takePhotoOrRelease(photo, workingSize);
  // Last, after everything that can fail or throw: the caller's size changes only on success.
  if (width) *width = photo.cols;
  if (height) *height = photo.rows;
  return 0;
}

int SharedMatting::loadMemory(const unsigned char* pixels, int width, int height, int channels, bool workingSize) {
  // These checks come before releaseImages, so bad arguments leave the previously loaded image
  // untouched, unlike a failed file or picture load.
  if (!pixels || width < 1 || height < 1 || channels != 4) {
    std::printf("%s\n", kImageFailed);
    return -1;
  }
  releaseImages();
  const cv::Mat rgba(height, width, CV_8UC4, const_cast<unsigned char*>(pixels));
  cv::Mat photo;
  // The pixels are reordered from RGBA to BGRA. A flip about the x axis then makes the last input
  // row the first row of the photo.
  cv::cvtColor(rgba, photo, cv::COLOR_RGBA2BGRA);
  cv::flip(photo, photo, 0);
  if (workingSize) {
    takePhotoOrRelease(photo, true);
  } else {
    cv::Mat image;
    // The full-size path passes the photo through resizeImage at its own size before keeping it.
    resizeImage(photo, width, height, image, 1);
    takePhotoOrRelease(image, false);
  }
  return 0;
}

int SharedMatting::loadImage(const std::string& path, int& width, int& height) {
  return guarded(kImageFailed, [&] { return loadFile(path, false, &width, &height); });
}

int SharedMatting::loadImageLowResolution(const std::string& path) {
  return guarded(kImageFailed, [&] { return loadFile(path, true, nullptr, nullptr); });
}

int SharedMatting::loadImage(const imageio::Image& photo, int& width, int& height) {
  return guarded(kImageFailed, [&] { return loadPicture(photo, false, &width, &height); });
}

int SharedMatting::loadImageLowResolution(const imageio::Image& photo) {
  return guarded(kImageFailed, [&] { return loadPicture(photo, true, nullptr, nullptr); });
}

int SharedMatting::loadImageFromMemory(const unsigned char* pixels, int width, int height, int channels) {
  return guarded(kImageFailed, [&] { return loadMemory(pixels, width, height, channels, false); });
}

int SharedMatting::loadImageLowResolutionFromMemory(const unsigned char* pixels, int width, int height,
                                                    int channels) {
  return guarded(kImageFailed, [&] { return loadMemory(pixels, width, height, channels, true); });
}

int SharedMatting::setImageData(const unsigned char* pixels, int width, int height, int bytesPerPixel) {
  // Bad arguments return -1 without a message, because they are checked outside guarded.
  if (!pixels || width < 1 || height < 1 || bytesPerPixel != 4) return -1;
  return guarded(nullptr, [&] {
    const std::size_t row = std::size_t(width) * 4;
    std::vector<unsigned char> copy;
    imageio::detail::sizeForWriting(copy, row * std::size_t(height));
    // Copies with rows reversed and red and blue swapped. With height 3, output row 0 comes from
    // input row 2, and in each pixel bytes 0 and 2 trade places while alpha stays.
    for (int i = 0; i < height; ++i) {
      const unsigned char* from = pixels + std::size_t(height - 1 - i) * row;
      unsigned char* to = copy.data() + std::size_t(i) * row;
      for (std::size_t p = 0; p < row; p += 4) {
        to[p] = from[p + 2];
        to[p + 1] = from[p + 1];
        to[p + 2] = from[p];
        to[p + 3] = from[p + 3];
      }
    }
    // The copy replaces the host pixels only once it is complete, so a throw leaves the old pixels
    // and size in place.
    m_hostPixels.swap(copy);
    m_hostWidth = width;
    m_hostHeight = height;
    return 0;
  });
}

int SharedMatting::loadTrimapFromMemory(const unsigned char* bytes, int width, int height, int channels) {
  // This full-size load accepts only a trimap whose size equals the working image's.
  if (m_image.empty() || !validTrimapBuffer(bytes, width, height, channels) || width != m_nWidth ||
      height != m_nHeight) {
    std::printf("%s\n", kTrimapFailed);
    return -1;
  }
  return guarded(kTrimapFailed, [&] {
    clearSamples();
    // When stopped, this returns 0 after the samples are cleared but before m_trimap is released.
    if (stopped()) return 0;
    const cv::Mat header(height, width, CV_8UC(channels), const_cast<unsigned char*>(bytes));
    m_trimap.release();
    // The resize at the same size gives m_trimap its own pixels rather than a header on the
    // caller's bytes.
    resizeImage(header, width, height, m_trimap, 1);
    return 0;
  });
}

int SharedMatting::loadTrimapFromMemoryLowResolution(const unsigned char* bytes, int width, int height,
                                                     int channels) {
  return guarded(kTrimapFailed, [&] {
    clearSamples();
    // Here validation runs inside guarded, and any trimap size is accepted.
    if (m_image.empty() || !validTrimapBuffer(bytes, width, height, channels)) {
      std::printf("%s\n", kTrimapFailed);
      return -1;
    }
    m_trimap.release();
    // A stopped load leaves no trimap: a later run must not read an old one.
    if (stopped()) return 0;
    const cv::Mat header(height, width, CV_8UC(channels), const_cast<unsigned char*>(bytes));
    // The trimap is scaled to the working size, whatever its own size was.
    resizeImage(header, m_nWidth, m_nHeight, m_trimap, 1);
    return 0;
  });
}

int SharedMatting::loadTrimap(const std::string& path) {
  return guarded(kTrimapFileFailed, [&] {
    clearSamples();
    if (stopped()) return 0;
    m_trimap.release();
    imageio::Image picture;
    cv::Mat trimap;
    // The matting reads the trimap at the working size only.
    if (!imageio::readImage(path, picture) || !toBGR(picture, trimap) || trimap.cols != m_nWidth || trimap.rows != m_nHeight) {
      std::printf("%s\n", kTrimapFileFailed);
      return -1;
    }
    // toBGR makes the file trimap three-channel BGR, whatever the file's own layout.
    m_trimap = trimap;
    return 0;
  });
}
