// Label masks, the two cuts, the trimap mask picture and the watershed regions.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <opencv2/imgproc.hpp>

#include "Guarded.h"
#include "OneCut.h"
#include "sharedmatting.h"

namespace {

constexpr std::uint32_t kPictureBackground = 0xff0000ffu;  // bytes R G B A: 255, 0, 0, 255
constexpr std::uint32_t kPictureForeground = 0xff00ff00u;  // 0, 255, 0, 255

}  // namespace

// Clears both masks in place at their current size; an empty mask (no working-size load yet) stays
// empty.
void SharedMatting::resetMasks() {
  if (!m_mask.empty()) m_mask.setTo(0);
  if (!m_binaryMask.empty()) m_binaryMask.setTo(0);
}

// The far edges clamp to W - 1 and H - 1, so the last column and row stay background and GrabCut
// always has background samples.
cv::Rect SharedMatting::setRectInMask(int x, int y, int w, int h) {
  // Without a label mask there is nothing to mark: the empty rectangle comes back and no label is
  // written.
  if (m_mask.empty()) return cv::Rect();
  m_mask.setTo(0);
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, m_nWidth - 1), y1 = std::min(y + h, m_nHeight - 1);
  // A rectangle wholly outside the image, or of zero or negative size, leaves the mask all
  // background. Example: W = 320, x = 300, w = 50 gives x1 = min(350, 319) = 319 and width 19; x =
  // -10, w = 20 gives x0 = 0 and width 10.
  if (x1 - x0 <= 0 || y1 - y0 <= 0) return cv::Rect();
  const cv::Rect rect(x0, y0, x1 - x0, y1 - y0);
  m_mask(rect).setTo(cv::GC_PR_FGD);
  return rect;
}

// Nearest-neighbour copy for label tables, where blending two labels would invent a third. It
// works only on matching 8-bit or 32-bit single-channel types and leaves the destination untouched
// otherwise. Each destination row i reads source row int(i × ratio): 640 rows into 240 gives a
// ratio of about 2.667, so row 100 reads row 266. The clamp covers float rounding at the last row
// or column.
void SharedMatting::resizeNearest(const cv::Mat& source, cv::Mat& destination) {
  const int elementSize = int(source.elemSize());
  if (source.type() != destination.type() || (source.type() != CV_32SC1 && source.type() != CV_8UC1)) return;
  const float rowRatio = float(source.rows) / float(destination.rows);
  const float colRatio = float(source.cols) / float(destination.cols);
  for (int i = 0; i < destination.rows; ++i) {
    const int si = std::min(int(float(i) * rowRatio), source.rows - 1);
    const unsigned char* from = source.ptr<unsigned char>(si);
    unsigned char* to = destination.ptr<unsigned char>(i);
    for (int j = 0; j < destination.cols; ++j) {
      const int sj = std::min(int(float(j) * colRatio), source.cols - 1);
      std::memcpy(to + j * elementSize, from + sj * elementSize, std::size_t(elementSize));
    }
  }
}

// Needs a working-size object, because m_sourceImage gives the photo size the labels are read at.
// Only labels 0 and 1 overwrite; any other value keeps the rectangle's label from setRectInMask. A
// stop leaves the remaining rows as they were and still returns 0.
int SharedMatting::setScribbleMask(const unsigned char* labels) {
  if (m_mask.empty() || m_sourceImage.empty() || !labels) return -1;
  return guarded(nullptr, [&] {
    // The caller's buffer is wrapped, not copied, so it must hold at least rows × cols bytes.
    const cv::Mat photoLabels(m_sourceImage.rows, m_sourceImage.cols, CV_8UC1, const_cast<unsigned char*>(labels));
    cv::Mat working(m_nHeight, m_nWidth, CV_8UC1);
    resizeNearest(photoLabels, working);
    for (int i = 0; i < m_nHeight && !stopped(); ++i) {
      const unsigned char* from = working.ptr<unsigned char>(i);
      unsigned char* to = m_mask.ptr<unsigned char>(i);
      for (int j = 0; j < m_nWidth; ++j)
        if (from[j] == cv::GC_FGD || from[j] == cv::GC_BGD) to[j] = from[j];
    }
    return 0;
  });
}

// m_binaryMask must already have m_mask's size. Example: labels 0 and 2 give 0 | 2 = 2 and map to
// 0; labels 1 and 3 give 3 and map to 255.
int SharedMatting::maskToBinary() {
  for (int i = 0; i < m_mask.rows && !stopped(); ++i) {
    const unsigned char* from = m_mask.ptr<unsigned char>(i);
    unsigned char* to = m_binaryMask.ptr<unsigned char>(i);
    for (int j = 0; j < m_mask.cols; ++j) to[j] = (from[j] | 2) == 2 ? 0 : 255;
  }
  return 0;
}

// The bilinear resize to the photo size turns a soft or blurred edge into values between 0 and
// 255, and those become the transparent pixels. The picture passes to the callback, which then
// owns it; without a callback it is freed here.
int SharedMatting::publishTrimapMask() {
  if (m_sourceImage.empty() || m_binaryMask.empty()) return -1;
  return guarded(nullptr, [&] {
    const int width = m_sourceImage.cols, height = m_sourceImage.rows;
    cv::Mat mask;
    resizeImage(m_binaryMask, width, height, mask, 1);
    // The size is computed in size_t so a large photo cannot overflow int.
    auto* picture = static_cast<std::uint32_t*>(std::malloc(std::size_t(width) * std::size_t(height) * 4));
    if (!picture) throw std::bad_alloc();
    for (int i = 0; i < height; ++i) {
      // A stop frees the partial picture, hands nothing out and still returns 0.
      if (stopped()) {
        std::free(picture);
        return 0;
      }
      const unsigned char* from = mask.ptr<unsigned char>(i);
      std::uint32_t* to = picture + std::size_t(i) * std::size_t(width);
      for (int j = 0; j < width; ++j)
        to[j] = from[j] == 0 ? kPictureBackground : from[j] == 255 ? kPictureForeground : 0u;
    }
    if (m_pfnTrimapMask)
      m_pfnTrimapMask(reinterpret_cast<int*>(picture), width, height);
    else
      std::free(picture);
    return 0;
  });
}

// Uses the height ratio for both axes: a 960-row photo worked at 240 rows gives 4. In a full-size
// object the ratio is 1, so coordinates pass through unchanged.
float SharedMatting::photoScale() const {
  return m_sourceImage.empty() ? 1.f : float(m_sourceImage.rows) / float(m_nHeight);
}

int SharedMatting::grabCutWithRect(int x, int y, int w, int h) {
  if (stopped()) return 0;
  const float s = photoScale();
  // Coordinates are truncated: x = 101 with s = 4 becomes 25.
  return grabCutWithRectInSmallImage(int(float(x) / s), int(float(y) / s), int(float(w) / s), int(float(h) / s));
}

int SharedMatting::grabCutWithRectInSmallImage(int x, int y, int w, int h) {
  return guarded(nullptr, [&] { return cutInSmallImage(x, y, w, h); });
}

// Steps in order: rectangle labels, three GrabCut iterations, binary mask, blur, picture, trimap,
// matting. A stop before any step returns 0 and skips everything after it. A degenerate rectangle
// skips GrabCut and leaves the mask all background.
int SharedMatting::cutInSmallImage(int x, int y, int w, int h) {
  if (stopped()) return 0;
  if (m_mask.empty()) return -1;
  m_rect = setRectInMask(x, y, w, h);
  if (stopped()) return 0;
  if (m_rect.width != 0 && m_rect.height != 0) {
    cv::Mat bgdModel, fgdModel;
    cv::grabCut(m_imageBGR.clone(), m_mask, m_rect, bgdModel, fgdModel, 3, cv::GC_INIT_WITH_RECT);
  }
  if (stopped()) return 0;
  maskToBinary();
  if (stopped()) return 0;
  // The blur leaves the edge between 0 and 255, which the trimap reads as unknown.
  cv::GaussianBlur(m_binaryMask, m_binaryMask, cv::Size(3, 3), 0, 0);
  if (stopped()) return 0;
  publishTrimapMask();
  // The binary mask is already at the working size, so the trimap load keeps its size.
  loadTrimapFromMemoryLowResolution(m_binaryMask.data, m_nWidth, m_nHeight, 1);
  runMatting();
  return 0;
}

int SharedMatting::cutWithScribbleMask(int x, int y, int w, int h, const unsigned char* labels, int labelsWidth,
                                       int labelsHeight, int type) {
  return guarded(nullptr, [&] { return scribbleCut(x, y, w, h, labels, labelsWidth, labelsHeight, type); });
}

int SharedMatting::scribbleCut(int x, int y, int w, int h, const unsigned char* labels, int labelsWidth,
                               int labelsHeight, int type) {
  if (m_mask.empty() || m_sourceImage.empty()) return -1;
  // The labels are read at the photo's size: refuse any other before writing anything.
  if (!labels || labelsWidth != m_sourceImage.cols || labelsHeight != m_sourceImage.rows) return -1;
  const float s = photoScale();
  if (stopped()) return 0;
  // The rectangle is scaled and truncated as in grabCutWithRect.
  const cv::Rect rect = setRectInMask(int(float(x) / s), int(float(y) / s), int(float(w) / s), int(float(h) / s));
  if (stopped()) return 0;
  setScribbleMask(labels);
  if (stopped()) return 0;
  // With a degenerate rectangle, and for a type other than 1 or 2, no cut runs and the labels are
  // binarised as they stand.
  if (rect.width != 0 && rect.height != 0) {
    bool cut = true;
    try {
      if (type == 2) {
        // A non-zero return from oneCut counts as a failed cut.
        cut = oneCut(m_imageBGR, m_mask, m_binImage, m_nBinCount, m_fEdgeVariance, rect, kOneCutSmoothWeight,
                     kOneCutBinWeight, kOneCutRadius) == 0;
      } else if (type == 1) {
        cv::Mat bgdModel, fgdModel;
        cv::grabCut(m_imageBGR, m_mask, rect, bgdModel, fgdModel, 3, cv::GC_INIT_WITH_MASK);
      }
    } catch (const std::exception&) {
      cut = false;
    }
    if (!cut) {
      std::printf("grabCut error\n");
      return -1;
    }
  }
  if (stopped()) return 0;
  maskToBinary();
  if (stopped()) return 0;
  // The mask stays hard 0/255 here (a 1 × 1 blur): the matting refines its edge.
  loadTrimapFromMemoryLowResolution(m_binaryMask.data, m_nWidth, m_nHeight, 1);
  runMatting();
  // Here the picture is published after the matting, the reverse of the rectangle cut.
  publishTrimapMask();
  return 0;
}

// labels goes to findContours, which may alter it. On any failure, counter returns to its value on
// entry and the markers come back all zero.
cv::Mat SharedMatting::watershedSegment(cv::Mat& labels, int& counter) {
  const int counterIn = counter;
  cv::Mat markers;
  const int result = guarded(nullptr, [&] {
    markers = cv::Mat::zeros(labels.size(), CV_32SC1);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(labels, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
    // With RETR_CCOMP, following each contour's next-sibling link from contour 0 visits only the
    // outer contours. With counter 0 and three blobs, the blobs are numbered 1, 2 and 3 and
    // counter ends at 3.
    for (int index = 0; !contours.empty() && index >= 0; index = hierarchy[std::size_t(index)][0]) {
      cv::drawContours(markers, contours, index, cv::Scalar(counter + 1), cv::FILLED, cv::LINE_8, hierarchy, INT_MAX);
      ++counter;
    }
    // Watershed is skipped only while counter is 0, meaning nothing was numbered now or before.
    // The zero pixels of the markers are the ones it fills.
    if (counter != 0) cv::watershed(m_imageBGR, markers);
    return 0;
  });
  if (result != 0) {
    counter = counterIn;
    markers = cv::Mat::zeros(labels.size(), CV_32SC1);
  }
  return markers;
}
