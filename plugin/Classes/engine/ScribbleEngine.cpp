// Life cycle, the matting objects and their callbacks, and the hand-overs to the main thread.
#include "ScribbleEngine.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>

#include "sharedmatting.h"

ScribbleEngine::ScribbleEngine(ScribbleHost* host)
    : m_host(host), m_worker([this](const FocusRequest& request) { dealCutOutImage(request); }) {
  createMattingObjects(m_sharematting, m_sharemattingLowResolution);
  if (!m_worker.started()) std::printf("The focus plug-in's worker thread could not be started.\n");
}

ScribbleEngine::~ScribbleEngine() {
  releaseData();
  // Only the folder this engine used, and only when it is a folder.
  std::error_code error;
  if (!m_resizeFolder.empty() && std::filesystem::is_directory(m_resizeFolder, error))
    std::filesystem::remove_all(m_resizeFolder, error);
}

void ScribbleEngine::releaseData() {
  if (m_released) return;
  m_released = true;
  // A decode ends on its own (it is bounded); its photo is dropped.
  if (m_importThread.joinable()) m_importThread.join();
  m_import.reset();
  stopCutOutImageThread();
  m_worker.finish();
  // A stroke still held ends with its change, which must not stay open under the document.
  if (m_SKContext && m_dPrevTime != 0) {
    Doc_EndOneStroke(m_SKContext);
    Doc_EndChange(m_SKContext);
    m_dPrevTime = 0;
  }
  m_sharematting.reset();
  m_sharemattingLowResolution.reset();
  if (m_SKContext && m_hBrush) Doc_Brush_Destroy(m_SKContext, m_hBrush);
  if (m_SKContext && m_hBrushDrawBlur) Doc_Brush_Destroy(m_SKContext, m_hBrushDrawBlur);
  m_hBrush = m_hBrushDrawBlur = nullptr;
  m_levelMap.clear();
  m_contourImage.reset();
  std::lock_guard lock(m_imagesMutex);
  m_dataTraimapMask = {};
  m_cutOut.reset();
}

void ScribbleEngine::setViewLayout(double contentWidth, double contentHeight, const FocusRect& frame) {
  if (contentWidth == m_contentWidth && contentHeight == m_contentHeight && frame == m_viewFrame) return;
  const ViewGeometry before = geometry();
  m_contentWidth = contentWidth;
  m_contentHeight = contentHeight;
  m_viewFrame = frame;
  keepPhotoInPlace(before);
}

void ScribbleEngine::createMattingObjects(std::unique_ptr<SharedMatting>& full, std::unique_ptr<SharedMatting>& small) {
  auto showMatte = [this](cv::Mat& bgra) { postDisplayMattImage(bgra); };
  auto trimapMask = [this](int* pixels, int width, int height) { postRefreshTrimapMask(pixels, width, height); };
  full = std::make_unique<SharedMatting>(showMatte, trimapMask);
  // Kept, never called by the matting object.
  auto status = [this](const char* text) { postStatus(text ? text : ""); };
  small = std::make_unique<SharedMatting>(showMatte, trimapMask, status);
}

// ---- matting callbacks (worker) -----------------------------------------------------------------

void ScribbleEngine::postDisplayMattImage(cv::Mat& bgra) {
  if (bgra.empty() || bgra.type() != CV_8UC4) return;
  auto image = std::make_shared<FocusImage>();
  image->width = bgra.cols;
  image->height = bgra.rows;
  image->pixels.resize(std::size_t(bgra.cols) * bgra.rows * 4);
  cv::Mat rgba(bgra.rows, bgra.cols, CV_8UC4, image->pixels.data());
  cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
  // A stopped matting may still deliver: its picture is not the newest one.
  if (!jobStopped()) {
    std::lock_guard lock(m_imagesMutex);
    m_cutOut = image;
  }
  if (m_host)
    m_host->postDisplayMattImage(std::move(image), m_jobNumber);
  else
    parkCutOut(std::move(image), m_jobNumber);
}

void ScribbleEngine::postRefreshTrimapMask(int* pixels, int width, int height) {
  TrimapMask mask{width, height,
                  std::shared_ptr<const std::uint8_t>(reinterpret_cast<std::uint8_t*>(pixels), std::free)};
  if (m_host)
    m_host->postRefreshTrimapMask(std::move(mask), m_jobNumber);
  else
    parkTrimapMask(std::move(mask), m_jobNumber);
}

void ScribbleEngine::postStatus(const char* text) {
  m_slots.queueStatus(text);
  if (m_host) m_host->wakeMain();
}

// ---- hand-overs ---------------------------------------------------------------------------------

void ScribbleEngine::parkCutOut(SharedFocusImage cutOut, std::uint64_t number) {
  m_slots.parkCutOut(std::move(cutOut), number);
}

void ScribbleEngine::parkTrimapMask(TrimapMask mask, std::uint64_t number) {
  m_slots.parkTrimapMask(std::move(mask), number);
}

void ScribbleEngine::handOverBackground(SharedFocusImage background) {
  m_slots.parkBackground(std::move(background), m_jobNumber);
  if (m_host) m_host->wakeMain();
}

void ScribbleEngine::drainHandOvers() {
  HandOverSlots::Taken taken = m_slots.takeAll();
  if (m_host)
    for (const std::string& text : taken.statuses) m_host->postInfoStatus(text);
  const auto newest = [this](std::uint64_t number) { return !m_released && m_worker.isNewest(number); };
  if (taken.cutOut && newest(taken.cutOut->number)) {
    m_shownCutOutNumber = taken.cutOut->number;
    if (m_showImageView) {
      m_showImageView->setImage(taken.cutOut->payload);
      m_showImageView->refresh();
    }
  }
  if (taken.trimapMask && newest(taken.trimapMask->number))
    KeepTrimapMask(std::move(taken.trimapMask->payload), taken.trimapMask->number);
  if (taken.outlines && newest(taken.outlines->number)) setContourImage(taken.outlines->payload);
  if (taken.background && newest(taken.background->number) && m_showImageView) {
    m_showImageView->setBgCGImage(taken.background->payload);
    m_showImageView->refresh();
  }
}

void ScribbleEngine::KeepTrimapMask(TrimapMask mask, std::uint64_t number) {
  if (m_released || !m_worker.isNewest(number) || !mask) return;
  {
    std::lock_guard lock(m_imagesMutex);
    m_dataTraimapMask = std::move(mask);
  }
  m_keptMaskNumber = number;
  // The working-size regions continue this request's number: a stroke made since then has
  // taken a newer one and this mask went unkept above.
  stopWith(false);
  queue(kCutOutWatershedSmall, number);
}

TrimapMask ScribbleEngine::keptTrimapMask() const {
  std::lock_guard lock(m_imagesMutex);
  return m_dataTraimapMask;
}

SharedFocusImage ScribbleEngine::cutOut() const {
  std::lock_guard lock(m_imagesMutex);
  return m_cutOut;
}

void ScribbleEngine::setContourImage(SharedFocusImage image) {
  m_contourImage = std::move(image);
  if (m_host) m_host->contourImageChanged();
}

bool ScribbleEngine::isEndThreadStatus() const { return m_worker.isIdle() && m_slots.empty(); }

// ---- stopping and queuing (main thread) ---------------------------------------------------------

void ScribbleEngine::raiseStopFlags() {
  m_bTreadStopFlagMatte = true;
  m_mattingStopRaised = true;
  if (m_sharemattingLowResolution) m_sharemattingLowResolution->setStop(true);
  if (m_sharematting) m_sharematting->setStop(true);
  if (m_showImageView) m_showImageView->stopThread(true);
}

void ScribbleEngine::clearStopFlags() {
  m_bTreadStopFlagMatte = false;
  // Each clearing also raises the process-wide max-flow flag; the next OneCut lowers it.
  if (m_sharemattingLowResolution) m_sharemattingLowResolution->setStop(false);
  if (m_sharematting) m_sharematting->setStop(false);
  m_mattingStopRaised = false;
  if (m_showImageView) m_showImageView->stopThread(false);
}

// The number comes first, the flags after: a job that clears the flags later still finds itself
// outnumbered.
std::uint64_t ScribbleEngine::stopWith(bool newNumber) {
  const std::uint64_t number = newNumber ? m_worker.takeNumber() : m_worker.newestNumber();
  m_worker.clearQueue();
  raiseStopFlags();
  return number;
}

int ScribbleEngine::stopCutOutImageThread() {
  stopWith(true);
  return 0;
}

int ScribbleEngine::cancelCutOutImageThread() {
  m_worker.takeNumber();
  const bool running = m_worker.clearQueue();
  if (!m_worker.started() || !running) {
    // Idle: a stop raised earlier has nothing to stop any more.
    if (stopFlagsRaised()) clearStopFlags();
    return 0;
  }
  raiseStopFlags();
  m_worker.waitUntilIdle();
  return 0;
}

void ScribbleEngine::queue(int code, std::uint64_t number) { m_worker.push(FocusRequest{code, number, {}}); }

void ScribbleEngine::queueCut(int code, std::uint64_t number) {
  // The marker is a widget: it is measured here, on the main thread, and travels with the request.
  if (hasPhoto() && m_rectangleMarkerView) getGrabCutWithRect();
  m_worker.push(FocusRequest{code, number, m_GrabcutRectInImage});
}

void ScribbleEngine::changeRectangleSegmentMask() { queueCut(kCutOutRectangle, stopWith(true)); }

void ScribbleEngine::grabCutWithScribble() {
  const bool oneCut = m_showImageView && m_showImageView->getImageCutAlgorithm() == 2;
  queueCut(oneCut ? kCutOutOneCutScribble : kCutOutGrabCutScribble, stopWith(true));
}

void ScribbleEngine::sharedMatting(bool small) { queue(small ? kCutOutMattingSmall : kCutOutMatting, stopWith(true)); }

void ScribbleEngine::sharedMattingWithGrabCutMask() { queue(kCutOutMattingWithMask, m_worker.takeNumber()); }

void ScribbleEngine::watershedSegmentation(bool small) {
  queue(small ? kCutOutWatershedSmall : kCutOutWatershed, stopWith(true));
}

void ScribbleEngine::blurBackground(bool small) { queue(small ? kCutOutBlurSmall : kCutOutBlur, stopWith(true)); }

void ScribbleEngine::blurBackgroundSmallAndBig() {
  if (hasPhoto()) queue(kCutOutBlurSmallAndBig, stopWith(true));
}

void ScribbleEngine::watershedSegmentAndBlur() { queue(kCutOutWatershedAndBlur, stopWith(true)); }

void ScribbleEngine::pushCutOutAction(int code) { queue(code, m_worker.takeNumber()); }
