// The worker's jobs: cuts, matting, regions and the result view's blurs.
#include <algorithm>
#include <cmath>

#include "ScribbleEngine.h"
#include "sharedmatting.h"

namespace {

const char kProcessing[] = "Image processing is in progress...";
const char kDetailed[] = "Detailed processing...";
const char kFine[] = "Fine processing is in progress...";

// Maps a job code to the status text posted when the job starts. Codes not listed, such as
// kCutOutRectangle, give nullptr, and runJob then posts nothing before the job.
const char* statusOf(int code) {
  switch (code) {
    case kCutOutMatting: return kDetailed;
    case kCutOutMattingWithMask:
    case kCutOutWatershed:
    case kCutOutBlur: return kFine;
    case kCutOutGrabCutScribble:
    case kCutOutMattingSmall:
    case kCutOutOneCutScribble:
    case kCutOutWatershedSmall:
    case kCutOutBlurSmall:
    case kCutOutBlurSmallAndBig:
    case kCutOutWatershedAndBlur: return kProcessing;
    default: return nullptr;
  }
}

// A trimap from a mask picture (RGBA): red background, else green foreground, else unknown.
std::vector<std::uint8_t> trimapOf(const std::uint8_t* rgba, int width, int height, bool reverseRows,
                                   const StopCheck& stopped) {
  // Every pixel starts as unknown (128). Only a pixel whose red or green byte is nonzero is
  // overwritten, so an empty mask gives an all-unknown trimap.
  std::vector<std::uint8_t> trimap(std::size_t(width) * height, 128);
  for (int y = 0; y < height; ++y) {
    // An empty vector means the job was stopped. Callers check empty() and give up before loading
    // anything.
    if (stopped()) return {};
    // With reverseRows the source is read bottom row first, so output row 0 holds the last source
    // row. For height 4, y=0 reads source row 3.
    const std::uint8_t* row = rgba + std::size_t(reverseRows ? height - 1 - y : y) * width * 4;
    std::uint8_t* out = trimap.data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      // Red is tested first, so a pixel with both red and green set becomes background (0), not
      // foreground.
      if (row[x * 4] != 0)
        out[x] = 0;
      else if (row[x * 4 + 1] != 0)
        out[x] = 255;
    }
  }
  return trimap;
}

}  // namespace

bool ScribbleEngine::jobStopped() const {
  // A job counts as stopped when the stop flag is set or when a request with a higher number has
  // been made since this job's number.
  return m_bTreadStopFlagMatte.load() || !m_worker.isNewest(m_jobNumber);
}

void ScribbleEngine::queueFollowUp(int code) {
  if (jobStopped()) return;
  // The hook runs before the push, with the number of the job that queues the follow-up.
  if (m_hooks.beforeFollowUp) m_hooks.beforeFollowUp(code, m_jobNumber);
  // The push checks the number again under the queue's lock: a request made since the check
  // above outnumbers this job, and its follow-up must not be queued behind that request.
  m_worker.push(FocusRequest{code, m_jobNumber, {}});
}

void ScribbleEngine::dealCutOutImage(const FocusRequest& request) {
  // Stored before anything else so that jobStopped and queueFollowUp compare against this
  // request's number.
  m_jobNumber = request.number;
  try {
    clearStopFlags();
    if (m_hooks.started) m_hooks.started(request.code, request.number);
    // Outnumbered between the take and the clearing above: a stop that came then is not lost.
    if (!jobStopped()) runJob(request);
  } catch (...) {
    // A failing job ends as if it had finished.
  }
  // Runs after every job, including a stopped or thrown one, so the status text never outlives its
  // job. Exceptions from the ended hook are swallowed so the worker goes on.
  postStatus("");
  if (m_hooks.ended) {
    try {
      m_hooks.ended(request.code, request.number);
    } catch (...) {
    }
  }
}

void ScribbleEngine::runJob(const FocusRequest& request) {
  const int code = request.code;
  if (const char* status = statusOf(code)) postStatus(status);
  // A request without a rectangle gives a default FocusRect. Only the two scribble cuts and the
  // rectangle cut use it.
  const FocusRect cut = request.cutRect.value_or(FocusRect{});
  switch (code) {
    case kCutOutRectangle: dealGrabCutWithRect(cut); break;
    case kCutOutGrabCutScribble: dealGrabcutWithScribble(1, cut); break;
    case kCutOutOneCutScribble: dealGrabcutWithScribble(2, cut); break;
    // The small pass gives a quick result. The full-size matting then follows under the same
    // number unless a newer request has come.
    case kCutOutMattingSmall:
      dealSharedMatting(true);
      queueFollowUp(kCutOutMatting);
      break;
    case kCutOutMatting: dealSharedMatting(false); break;
    case kCutOutMattingWithMask:
      dealSharedMattingWithGrabCutMask(false);
      queueFollowUp(kCutOutWatershed);
      break;
    case kCutOutWatershed:
      dealWatershedSegmentation(false);
      queueFollowUp(kCutOutBlur);
      break;
    case kCutOutBlur: dealBlur(false); break;
    case kCutOutWatershedSmall:
      dealWatershedSegmentation(true);
      queueFollowUp(kCutOutBlurSmall);
      break;
    case kCutOutBlurSmall:
      dealBlur(true);
      // Mode 2 goes on to the full watershed, mode 1 to matting with the kept mask, and any other
      // mode stops after the preview blur.
      if (m_nBlurMode == 2) queueFollowUp(kCutOutWatershed);
      if (m_nBlurMode == 1) queueFollowUp(kCutOutMattingWithMask);
      break;
    case kCutOutBlurSmallAndBig:
      dealBlur(true);
      queueFollowUp(kCutOutBlur);
      break;
    case kCutOutWatershedAndBlur:
      dealWatershedSegmentation(true);
      // Each later stage checks the stop again, because a stage can run long.
      if (!jobStopped()) dealBlur(true);
      if (!jobStopped()) dealWatershedSegmentation(false);
      // The full blur is queued only when a result view exists to draw it.
      if (m_showImageView) queueFollowUp(kCutOutBlur);
      break;
    default: break;  // nothing but the ending
  }
}

cv::Rect ScribbleEngine::readLayerInImageRect(int layerID, std::vector<std::uint8_t>& rgba) {
  // The lock keeps undo, redo and endChange from changing layers while they are copied.
  std::lock_guard lock(m_documentMutex);
  // An empty rectangle means nothing was read. Every caller tests area() == 0.
  if (jobStopped() || m_photo.imageLayerID < 0) return {};
  int x = 0, y = 0, w = 0, h = 0;
  // The bounds come from the image layer, not from layerID. Every layer is therefore read at the
  // photo's place and size.
  Doc_GetBoundRect(m_SKContext, m_photo.imageLayerID, &x, &y, &w, &h);
  if (w <= 0 || h <= 0) return {};
  rgba.assign(std::size_t(w) * h * 4, 0);
  // A missing layer leaves the zeros: nothing painted.
  if (layerID >= 0) Doc_Layer_CopyToContinuousMemory(m_SKContext, layerID, x, y, w, h, rgba.data());
  return {x, y, w, h};
}

void ScribbleEngine::dealGrabCutWithRect(const FocusRect& cut) {
  if (!hasPhoto() || jobStopped()) return;
  m_sharemattingLowResolution->grabCutWithRect(int(cut.x), int(cut.y), int(cut.width), int(cut.height));
}

void ScribbleEngine::dealGrabcutWithScribble(int type, const FocusRect& cut) {
  if (!hasPhoto()) return;
  std::vector<std::uint8_t> rgba;
  const cv::Rect rect = readLayerInImageRect(m_photo.scribbleLayerID, rgba);
  // A stopped job, a missing image layer or a layer of zero size all end here.
  if (rect.area() == 0) return;
  // Labels top row first; the read-back comes bottom row first.
  std::vector<std::uint8_t> labels(std::size_t(rect.width) * rect.height);
  for (int y = 0; y < rect.height; ++y) {
    if (jobStopped()) return;
    // The flipped row makes label row 0 the top of the picture.
    const std::uint8_t* row = rgba.data() + std::size_t(rect.height - 1 - y) * rect.width * 4;
    std::uint8_t* out = labels.data() + std::size_t(y) * rect.width;
    // Red of 240 or more gives label 1. Any other painted pixel (alpha not 0) gives 0, and an
    // unpainted one gives 3. For example, (255,0,0,255) → 1, (0,200,0,255) → 0, (0,0,0,0) → 3.
    for (int x = 0; x < rect.width; ++x) out[x] = row[x * 4] >= 240 ? 1 : row[x * 4 + 3] != 0 ? 0 : 3;
  }
  if (jobStopped()) return;
  m_sharemattingLowResolution->cutWithScribbleMask(int(cut.x), int(cut.y), int(cut.width), int(cut.height),
                                                  labels.data(), rect.width, rect.height, type);
}

void ScribbleEngine::dealSharedMatting(bool small) {
  if (!hasPhoto() || jobStopped()) return;
  std::vector<std::uint8_t> rgba;
  const cv::Rect rect = readLayerInImageRect(m_photo.trimapLayerID, rgba);
  if (rect.area() == 0) return;
  // The trimap rows are reversed because the layer read-back is bottom row first.
  const auto trimap = trimapOf(rgba.data(), rect.width, rect.height, true, [this] { return jobStopped(); });
  if (trimap.empty() || jobStopped()) return;
  SharedMatting& matting = small ? *m_sharemattingLowResolution : *m_sharematting;
  const int loaded = small ? matting.loadTrimapFromMemoryLowResolution(trimap.data(), rect.width, rect.height, 1)
                           : matting.loadTrimapFromMemory(trimap.data(), rect.width, rect.height, 1);
  // Only a load that returns 0 leads to matting. A failed load leaves the previous matting result
  // as it was.
  if (loaded == 0 && !jobStopped()) matting.runMatting();
}

void ScribbleEngine::dealSharedMattingWithGrabCutMask(bool small) {
  if (!hasPhoto() || jobStopped()) return;
  // Held for the whole job: the main thread may keep a newer picture meanwhile.
  const TrimapMask mask = keptTrimapMask();
  // A picture of another photo may have as many bytes with the sides swapped.
  if (!mask || mask.width != m_photo.width || mask.height != m_photo.height) return;
  // The kept mask is already top row first, so its rows are not reversed.
  const auto trimap = trimapOf(mask.bytes.get(), mask.width, mask.height, false, [this] { return jobStopped(); });
  if (trimap.empty() || jobStopped()) return;
  SharedMatting& matting = small ? *m_sharemattingLowResolution : *m_sharematting;
  const int loaded = small ? matting.loadTrimapFromMemoryLowResolution(trimap.data(), mask.width, mask.height, 1)
                           : matting.loadTrimapFromMemory(trimap.data(), mask.width, mask.height, 1);
  if (loaded == 0 && !jobStopped()) matting.runMatting();
}

void ScribbleEngine::dealWatershedSegmentation(bool small) {
  if (!hasPhoto() || jobStopped()) return;
  const StopCheck stopped = [this] { return jobStopped(); };
  std::vector<std::uint8_t> rgba;
  const cv::Rect rect = readLayerInImageRect(m_photo.levelLayerID, rgba);
  if (rect.area() == 0) return;
  cv::Mat mask = BlurLevelMap::levelMask(rgba.data(), rect.width, rect.height, stopped);
  if (mask.empty()) return;
  // Both branches build the level map at the small photo's size, whatever the size of the markers.
  const cv::Size workingSize(m_photo.smallWidth, m_photo.smallHeight);
  int count = 0;
  if (small) {
    cv::Mat scaled(workingSize, CV_8UC1);
    BlurLevelMap::resizeMask(mask, scaled);
    // The copy keeps the unaltered levels for build, which pairs each marker region with its
    // level.
    const cv::Mat levels = scaled.clone();  // the watershed alters its input
    const cv::Mat markers = m_sharemattingLowResolution->watershedSegment(scaled, count);
    m_levelMap.build(markers, levels, count, workingSize, stopped);
    return;
  }
  const cv::Mat levels = mask.clone();
  const cv::Mat markers = m_sharematting->watershedSegment(mask, count);
  // Outlines are made and parked only when the level map was built, not after a stop or a failed
  // build.
  if (!m_levelMap.build(markers, levels, count, workingSize, stopped)) return;
  // The flag is true only when the markers have the full photo's height.
  SharedFocusImage outlines = BlurLevelMap::outlines(markers, markers.rows == m_photo.height);
  // Parked with the job's number, then the main thread is woken to take them.
  m_slots.parkOutlines(std::move(outlines), m_jobNumber);
  if (m_host) m_host->wakeMain();
}

void ScribbleEngine::dealBlur(bool preview) {
  // The result view does the blur itself and calls back into this engine through the reference.
  // Without a view, nothing happens.
  if (m_showImageView && !jobStopped()) m_showImageView->dealBlurBackgroundImage(preview, *this);
}

// ---- radius maps (the blur jobs, on the worker) --------------------------------------------------

void ScribbleEngine::getBlurRadius(int metrics, std::uint8_t* map) {
  // The full-size radius map is always filled at the photo's width and height.
  m_levelMap.getBlurRadius(metrics, map, m_photo.width, m_photo.height);
}

void ScribbleEngine::getSmallBlurRadius(int width, int height, int, std::uint8_t* map) {
  // The unnamed third argument is ignored. Only width and height reach the level map.
  m_levelMap.getSmallBlurRadius(width, height, map);
}
