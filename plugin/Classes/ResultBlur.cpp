/*
 * Runs the result view's background blur. A warm-up thread builds the GPU pass at construction,
 * and pass() joins that thread before any use. A job reads the radius map from the BlurJob, fits
 * the photo and the cut-out to the working or preview size with OpenCV, runs one GPU pass,
 * enlarges a preview back to the photo's size, and hands the picture to the job. The view's stop
 * flag and the job's own stop are checked between the costly steps, so a stopped job returns
 * without handing anything over.
 */
#include "ResultBlur.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Context.h"
#include "VariableBlurPass.h"

namespace {

// Wraps the image's bytes in a four-channel 8-bit Mat with rowBytes() as the stride, so cv::resize
// reads and writes the FocusImage buffers in place.
cv::Mat viewOf(const FocusImage& image) {
  return cv::Mat(image.height, image.width, CV_8UC4, const_cast<std::uint8_t*>(image.pixels.data()),
                 image.rowBytes());
}

// image at width × height: itself when it has that size, else averaged (or stretched) into scaled.
const FocusImage* fitted(const FocusImage& image, int width, int height, FocusImage& scaled) {
  // When the size already matches, the original is returned and scaled is left untouched.
  if (image.width == width && image.height == height) return &image;
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.resize(scaled.rowBytes() * std::size_t(height));
  cv::Mat out = viewOf(scaled);
  // Area averaging is used only when neither side grows; any growth uses bilinear. For example,
  // 4000×3000 to 800×600 averages, while 800×600 to 1000×500 stretches linearly.
  const bool shrinking = width <= image.width && height <= image.height;
  cv::resize(viewOf(image), out, out.size(), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
  return &scaled;
}

}  // namespace

// The lambda writes m_pass on the warm-up thread; pass() joins that thread before it reads m_pass.
ResultBlur::ResultBlur(const std::atomic<bool>& stop) : m_stop(stop) {
  m_warmUp = std::thread([this] {
    m_pass = std::make_unique<fx::VariableBlurPass>(gpufilter::Context::create());
    m_pass->warmUp();
  });
}

ResultBlur::~ResultBlur() { releaseGPUImageData(); }

fx::VariableBlurPass& ResultBlur::pass() {
  // The mutex makes the join happen only once, even if two callers ask at the same time;
  // afterwards joinable() is false, so later calls return at once.
  std::lock_guard lock(m_warmUpMutex);
  if (m_warmUp.joinable()) m_warmUp.join();
  return *m_pass;
}

void ResultBlur::setPassHooks(std::function<void(int)> rowHook, std::function<void(int)> bandHook) {
  fx::VariableBlurPass& blur = pass();
  blur.setRowHook(std::move(rowHook));
  blur.setBandHook(std::move(bandHook));
}

void ResultBlur::releaseGPUImageData() { pass().releaseGPUImageData(); }

SharedFocusImage ResultBlur::smooth(const FocusImage& background, const std::uint8_t* radius,
                                    const FocusImage& cutOut, int width, int height) {
  const auto sized = [&](const FocusImage& image) { return image.width == width && image.height == height; };
  // Refuses rather than read a buffer of the wrong size: both images must be exactly width ×
  // height, and a raised stop flag ends it before the GPU is touched.
  if (!radius || !sized(background) || !sized(cutOut) || m_stop) return nullptr;
  std::optional<gpufilter::Image> blurred =
      pass().smooth({background.pixels.data(), background.rowBytes()}, radius,
                    {cutOut.pixels.data(), cutOut.rowBytes()}, width, height, m_stop);
  if (!blurred) return nullptr;
  auto result = std::make_shared<FocusImage>();
  result->width = blurred->width;
  result->height = blurred->height;
  result->pixels = std::move(blurred->rgba);  // the capture's bytes, not copied
  return result;
}

void ResultBlur::dealBlurBackgroundImage(bool preview, const Source& source, BlurJob& job) {
  const SharedFocusImage& photo = source.photo;
  const int W = source.width, H = source.height;
  const SharedFocusImage cutOut = job.cutOut();
  if (stopped(job) || !photo || !cutOut || W <= 0 || H <= 0) return;

  // A metrics below 1 would divide by zero; it stands for no reduction.
  const int m = std::max(1, source.metrics);
  // Preview example: a 3000×2000 photo with metrics 4 is blurred at 750×500 and enlarged back to
  // 3000×2000 at the end.
  const int w = preview ? int(double(W) / m) : W;
  const int h = preview ? int(double(H) / m) : H;
  if (w <= 0 || h <= 0) return;

  // One radius byte per pixel, zero until the job fills it.
  std::vector<std::uint8_t> map(std::size_t(w) * h, 0);
  if (stopped(job)) return;
  if (preview)
    job.getSmallBlurRadius(w, h, m, map.data());
  else
    job.getBlurRadius(m, map.data());

  if (stopped(job)) return;
  FocusImage scaledPhoto, scaledCutOut;
  // The photo and the cut-out are fitted separately, with a stop check between, since each resize
  // of a large image takes time.
  const FocusImage* background = fitted(*photo, w, h, scaledPhoto);
  if (stopped(job)) return;
  const FocusImage* matte = fitted(*cutOut, w, h, scaledCutOut);

  SharedFocusImage blurred = smooth(*background, map.data(), *matte, w, h);
  if (!blurred || stopped(job)) return;
  // With metrics 1 the preview already has the photo's size, so the enlarge is skipped.
  if (preview && (w != W || h != H)) {
    auto enlarged = std::make_shared<FocusImage>();
    enlarged->width = W;
    enlarged->height = H;
    enlarged->pixels.resize(enlarged->rowBytes() * std::size_t(H));
    cv::Mat out = viewOf(*enlarged);
    cv::resize(viewOf(*blurred), out, out.size(), 0, 0, cv::INTER_LINEAR);
    blurred = std::move(enlarged);
  }
  // A job that is no longer the newest keeps its picture: the drain would not show it anyway.
  if (stopped(job)) return;
  job.handOverBackground(std::move(blurred));
}
