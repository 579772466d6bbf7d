/*
 * Turns painted blur levels into a map of one level per pixel over watershed regions, and that map
 * into blur radii. levelMask reads a painted RGBA layer into a mask of levels. build gives each
 * region the levels painted in it, fills single-level regions flat and multi-level ones from their
 * nearest stroke edge, and evens out the watershed lines. It then publishes the map under m_mutex.
 * getBlurRadius and getSmallBlurRadius scale a snapshot of that map into a caller's buffer. Every
 * long pass polls a StopCheck and, when it fires, gives up and keeps the previous map.
 */
#include "BlurLevelMap.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "kdtree.h"
#include "sharedmatting.h"

namespace {

constexpr int kNoLevels = 5;       // a photo without painted levels blurs as level 5
constexpr int kMultiLevelFill = 4;  // what a pixel holds before its region is filled
constexpr int kLineReach = 3;       // watershed lines average the regions this far away

bool isStopped(const StopCheck& stopped) { return stopped && stopped(); }

}  // namespace

// Red 255 is level 0 and red 0 is level 5, rounded to the nearest level. Red 128 gives 127 × 5 /
// 255 = 2.49, plus 0.5, which is level 2; red 127 gives level 3. Any red from 230 up is level 0.
int BlurLevelMap::levelOfRed(int red) { return int(std::trunc((255 - red) * 5 / 255.0 + 0.5)); }

cv::Mat BlurLevelMap::levelMask(const std::uint8_t* rgba, int width, int height, const StopCheck& stopped) {
  cv::Mat mask(height, width, CV_8UC1, cv::Scalar(0));
  const std::size_t stride = std::size_t(width) * 4;
  // The RGBA rows run bottom to top, so mask row y reads source row height - 1 - y, and the mask
  // comes out top-down.
  auto red = [&](int x, int y) { return rgba[std::size_t(height - 1 - y) * stride + std::size_t(x) * 4]; };
  for (int y = 0; y < height; ++y) {
    if (isStopped(stopped)) return cv::Mat();
    const std::uint8_t* row = rgba + std::size_t(height - 1 - y) * stride;
    std::uint8_t* out = mask.ptr<std::uint8_t>(y);
    for (int x = 0; x < width; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      const int r = row[x * 4];
      // A neighbour outside the rectangle is the pixel itself, which always agrees.
      const bool shared = x + 1 >= width || red(x + 1, y) == r || x == 0 || red(x - 1, y) == r ||
                          y + 1 >= height || red(x, y + 1) == r || y == 0 || red(x, y - 1) == r;
      const int q = levelOfRed(r);
      // A pixel whose red matches no neighbour is dropped, and so is level 0. A kept level q is
      // stored as q + 1, so painted mask values run 2 to 6 and 0 means unpainted.
      if (shared && q >= 1) out[x] = std::uint8_t(q + 1);
    }
  }
  return mask;
}

void BlurLevelMap::resizeMask(const cv::Mat& source, cv::Mat& destination) {
  if (destination.rows == 0 || source.empty() || source.type() != destination.type()) return;
  if (source.type() != CV_32SC1 && source.type() != CV_8UC1) return;
  const std::size_t element = source.elemSize();
  // Nearest neighbour, with one factor taken from the row counts for both axes. With 400 source
  // rows and 100 destination rows, destination (10, 7) reads source (40, 28). Whole elements are
  // copied, so int markers and byte masks both work.
  const float factor = float(source.rows) / float(destination.rows);
  for (int i = 0; i < destination.rows; ++i) {
    const int si = std::min(int(float(i) * factor), source.rows - 1);
    const std::uint8_t* from = source.ptr<std::uint8_t>(si);
    std::uint8_t* to = destination.ptr<std::uint8_t>(i);
    for (int j = 0; j < destination.cols; ++j) {
      const int sj = std::min(int(float(j) * factor), source.cols - 1);
      std::copy_n(from + std::size_t(sj) * element, element, to + std::size_t(j) * element);
    }
  }
}

void BlurLevelMap::frameToRegions(cv::Mat& markers) {
  const int w = markers.cols, h = markers.rows;
  // A frame pixel set to -1 takes the region of the interior pixel next to it, clamped into rows
  // and columns 1 to size - 2, so corner (0, 0) reads (1, 1). It stays -1 when that pixel is
  // itself a line.
  if (w < 3 || h < 3) return;
  auto join = [&](int x, int y) {
    int& m = markers.at<int>(y, x);
    const int inward = markers.at<int>(std::clamp(y, 1, h - 2), std::clamp(x, 1, w - 2));
    if (m == -1 && inward > 0) m = inward;
  };
  for (int x = 0; x < w; ++x) {
    join(x, 0);
    join(x, h - 1);
  }
  for (int y = 1; y < h - 1; ++y) {
    join(0, y);
    join(w - 1, y);
  }
}

bool BlurLevelMap::regionLevels(const cv::Mat& markers, const cv::Mat& mask, int count, RegionLevels& levels,
                                const StopCheck& stopped) {
  // Index 0 is unused so a region number indexes its list directly. Each list holds the distinct
  // mask values (level + 1) met in that region.
  levels.assign(std::size_t(std::max(count, 0)) + 1, {});
  for (int y = 0; y < markers.rows; ++y) {
    if (isStopped(stopped)) return false;
    const int* m = markers.ptr<int>(y);
    const std::uint8_t* v = mask.ptr<std::uint8_t>(y);
    for (int x = 0; x < markers.cols; ++x) {
      if (v[x] == 0 || m[x] <= 0 || m[x] > count) continue;
      auto& list = levels[std::size_t(m[x])];
      if (std::find(list.begin(), list.end(), v[x]) == list.end()) list.push_back(v[x]);
    }
  }
  return true;
}

void BlurLevelMap::getBlurLevelInAreaMoreLevels(int region, const cv::Mat& markers, const cv::Mat& mask,
                                                cv::Mat& levels, const StopCheck& stopped) {
  if (isStopped(stopped)) return;
  // Samples: the edge pixels of the strokes in the region, those with an unpainted neighbour.
  std::vector<int> samples;
  const int w = mask.cols, h = mask.rows;
  auto unpainted = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h && mask.at<std::uint8_t>(y, x) == 0; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (markers.at<int>(y, x) == region && mask.at<std::uint8_t>(y, x) >= 2 &&
          (unpainted(x + 1, y) || unpainted(x - 1, y) || unpainted(x, y + 1) || unpainted(x, y - 1))) {
        samples.push_back(x);
        samples.push_back(y);
      }
  // With no stroke edge, the region keeps the fill value fillLevels gave it.
  if (samples.empty()) return;
  KDTree2::ExamplarSet set;
  set.create(int(samples.size() / 2), 2);
  set.readData(samples.data(), int(samples.size()));
  KDTree2::KDTree tree;
  tree.create(set);
  KDTree2::_Examplar query(2);
  for (int y = 0; y < h; ++y) {
    if (isStopped(stopped)) return;
    const int* m = markers.ptr<int>(y);
    const std::uint8_t* v = mask.ptr<std::uint8_t>(y);
    std::uint8_t* out = levels.ptr<std::uint8_t>(y);
    for (int x = 0; x < w; ++x) {
      if (m[x] != region) continue;
      if (v[x] != 0) {
        out[x] = std::uint8_t(v[x] - 1);
        continue;
      }
      query.dataAt(0) = x;
      query.dataAt(1) = y;
      // An unpainted pixel takes the level of the nearest stroke edge in its own region, so a
      // region painted with two levels splits where the two strokes are equally near.
      const auto nearest = tree.findNearest(query).first;
      out[x] = std::uint8_t(mask.at<std::uint8_t>(int(nearest.dataAt(1)), int(nearest.dataAt(0))) - 1);
    }
  }
}

cv::Mat BlurLevelMap::fillLevels(const cv::Mat& markers, const RegionLevels& levels, const cv::Mat& mask,
                                 const StopCheck& stopped) {
  if (isStopped(stopped)) return cv::Mat();
  // Pixels start at kMultiLevelFill. Single-level regions are then overwritten flat, multi-level
  // regions are filled from their strokes, and regions with no level keep the fill.
  cv::Mat out(markers.size(), CV_8UC1, cv::Scalar(kMultiLevelFill));
  const int count = int(levels.size()) - 1;
  for (int y = 0; y < markers.rows; ++y) {
    const int* m = markers.ptr<int>(y);
    std::uint8_t* o = out.ptr<std::uint8_t>(y);
    for (int x = 0; x < markers.cols; ++x)
      if (m[x] > 0 && m[x] <= count && levels[std::size_t(m[x])].size() == 1)
        o[x] = std::uint8_t(levels[std::size_t(m[x])][0] - 1);
  }
  for (int region = 1; region <= count; ++region) {
    if (isStopped(stopped)) return cv::Mat();
    if (levels[std::size_t(region)].size() > 1) getBlurLevelInAreaMoreLevels(region, markers, mask, out, stopped);
  }
  if (isStopped(stopped)) return cv::Mat();
  // Lines read only non-line pixels, which this pass leaves alone: the order does not matter.
  const int w = markers.cols, h = markers.rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (markers.at<int>(y, x) != -1) continue;
      int sum = 0, n = 0;
      // A line pixel averages up to four points kLineReach away, clamped at the edges, and skips
      // points that are lines. With 2 to the left, 5 to the right, 5 below and a line above, it
      // gets (2 + 5 + 5) / 3 = 4.
      const cv::Point around[] = {{std::min(x + kLineReach, w - 1), y}, {std::max(x - kLineReach, 0), y},
                                  {x, std::min(y + kLineReach, h - 1)}, {x, std::max(y - kLineReach, 0)}};
      for (const cv::Point& p : around)
        if (markers.at<int>(p) != -1) {
          sum += out.at<std::uint8_t>(p);
          ++n;
        }
      // A line pixel with lines on all four sides keeps kMultiLevelFill.
      if (n > 0) out.at<std::uint8_t>(y, x) = std::uint8_t(sum / n);
    }
  // The default border of a dilation takes no part in the maximum.
  cv::dilate(out, out, cv::Mat::ones(3, 3, CV_8UC1));
  return out;
}

SharedFocusImage BlurLevelMap::outlines(const cv::Mat& markers, bool widen) {
  cv::Mat rgba(markers.size(), CV_8UC4, cv::Scalar(0, 0, 0, 0));
  rgba.setTo(cv::Scalar(255, 255, 0, 255), markers == -1);
  if (widen) cv::dilate(rgba, rgba, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
  auto image = std::make_shared<FocusImage>();
  image->width = rgba.cols;
  image->height = rgba.rows;
  image->pixels.assign(rgba.data, rgba.data + rgba.total() * 4);
  return image;
}

void BlurLevelMap::radiusMap(const cv::Mat& levels, int metrics, std::uint8_t* map, int width, int height) {
  cv::Mat table(1, 256, CV_8UC1);
  for (int v = 0; v < 256; ++v) {
    // Left to right in double: (5 × k) × 1.2 is exactly 6k, where 5 × (k × 1.2) may fall short.
    const double radius = v == 5 ? std::trunc(double(5 * metrics) * 1.2) : double(metrics) * v;
    table.at<std::uint8_t>(v) = std::uint8_t(std::clamp(radius, 0.0, 255.0));
  }
  cv::Mat radii;
  cv::LUT(levels, table, radii);
  cv::Mat out(height, width, CV_8UC1, map);
  SharedMatting::resizeImage(radii, width, height, out, 1);
}

bool BlurLevelMap::build(const cv::Mat& watershed, const cv::Mat& mask, int count, cv::Size workingSize,
                         const StopCheck& stopped) {
  if (isStopped(stopped)) return false;
  // Cloned so frameToRegions does not change the caller's watershed result.
  cv::Mat markers = watershed.clone();
  frameToRegions(markers);
  RegionLevels levels;
  if (!regionLevels(markers, mask, count, levels, stopped)) return false;
  const bool anyLevel = std::any_of(levels.begin(), levels.end(), [](const auto& l) { return !l.empty(); });
  cv::Mat map;
  if (!anyLevel) {
    map = cv::Mat(workingSize, CV_8UC1, cv::Scalar(kNoLevels));
  } else if (markers.size() == workingSize) {
    map = fillLevels(markers, levels, mask, stopped);
  } else {
    cv::Mat smallMarkers(workingSize, CV_32SC1), smallMask(workingSize, CV_8UC1);
    resizeMask(markers, smallMarkers);
    resizeMask(mask, smallMask);
    map = fillLevels(smallMarkers, levels, smallMask, stopped);
  }
  // On a stop or failure the previous map stays published. Otherwise levels() sees either the old
  // map or the whole new one.
  if (map.empty() || isStopped(stopped)) return false;
  std::lock_guard lock(m_mutex);
  m_levels = map;
  return true;
}

void BlurLevelMap::getBlurRadius(int metrics, std::uint8_t* map, int width, int height) const {
  const cv::Mat levels = this->levels();
  // Without a map, a buffer, or a positive size, the buffer is left as it was.
  if (!levels.empty() && map && width > 0 && height > 0) radiusMap(levels, metrics, map, width, height);
}

void BlurLevelMap::getSmallBlurRadius(int width, int height, std::uint8_t* map) const {
  const cv::Mat levels = this->levels();
  if (levels.empty() || !map || width <= 0 || height <= 0) return;
  cv::Mat out(height, width, CV_8UC1, map);
  // Writes the levels themselves, not radii.
  SharedMatting::resizeImage(levels, width, height, out, 1);
}

void BlurLevelMap::clear() {
  std::lock_guard lock(m_mutex);
  m_levels.release();
}

cv::Mat BlurLevelMap::levels() const {
  std::lock_guard lock(m_mutex);
  return m_levels;  // shared, never written once made
}
