#pragma once
// Blur levels: from the strokes painted on the level layer to one level (1 to 5) for every pixel
// of the photo's working copy, and from those levels to the blur radius maps.
//
// The strokes seed a watershed of the photo (the matting object's); each region takes the one
// level painted in it, or, with several, the level of the nearest stroke edge; watershed lines
// take the mean of the regions around them. The map lives at the working size (at most 320 × 240)
// and is scaled up for the full-size blur.
//
// The level map is written by the region jobs and read by the blur jobs, both on the worker; an
// import clears it on the main thread. A mutex guards it. The static functions are plain
// computations; each loop asks `stopped` between rows and gives up once it answers true.

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "FocusImage.h"

using StopCheck = std::function<bool()>;

class BlurLevelMap {
 public:
  // Distinct mask values (2 to 6) painted inside each region 1..n, in order of first appearance;
  // entry 0 stays empty.
  using RegionLevels = std::vector<std::vector<std::uint8_t>>;

  // Q of a painted pixel's red byte: 0 (0x0000FF, no level) to 5 (0x6F3500).
  static int levelOfRed(int red);

  // The level mask of a layer read-back (RGBA, bottom row first) at its size, top row first:
  // Q + 1 for a painted pixel of Q ≥ 1 whose red byte one of its four neighbours shares, else 0.
  // Empty when stopped.
  static cv::Mat levelMask(const std::uint8_t* rgba, int width, int height, const StopCheck& stopped);

  // Nearest scaling of a byte or int mask into destination's size with one factor (rows) for both
  // axes, columns clamped to the source's last. Other element types leave destination untouched.
  static void resizeMask(const cv::Mat& source, cv::Mat& destination);

  // The watershed marks the image's frame -1 though no line between regions runs there: frame
  // pixels whose inward neighbour lies in a region join that region. Without this a corner's four
  // distance-3 neighbours are all "lines" and it keeps the fill value, blurring a corner patch
  // harder than the one region around it.
  static void frameToRegions(cv::Mat& markers);

  // Region levels of markers (CV_32S, 1..count, -1 on lines) over a level mask of the same size.
  static bool regionLevels(const cv::Mat& markers, const cv::Mat& mask, int count, RegionLevels& levels,
                           const StopCheck& stopped);

  // The level map at the markers' size: one-level regions take that level, several-level regions
  // the nearest stroke edge's, lines the mean of their distance-3 neighbours; then one 3 × 3
  // dilation. Empty when stopped.
  static cv::Mat fillLevels(const cv::Mat& markers, const RegionLevels& levels, const cv::Mat& mask,
                            const StopCheck& stopped);

  // Fills region `region` of `levels`, which holds several stroke levels: each unpainted pixel
  // takes the level of the nearest edge pixel of a stroke in it (kd-tree), a painted one its own.
  static void getBlurLevelInAreaMoreLevels(int region, const cv::Mat& markers, const cv::Mat& mask, cv::Mat& levels,
                                           const StopCheck& stopped);

  // The outlines picture: opaque yellow on watershed lines, transparent elsewhere, premultiplied
  // RGBA; the lines widened once by a 3 × 3 rectangle when widen is set.
  static SharedFocusImage outlines(const cv::Mat& markers, bool widen);

  // The full radius map of a level map: level × metrics (level 5: ⌊(5 × metrics) × 1.2⌋), at most
  // 255, scaled bilinearly to width × height into map.
  static void radiusMap(const cv::Mat& levels, int metrics, std::uint8_t* map, int width, int height);

  // Builds the level map from a region job's watershed markers and level mask: at the working
  // size directly, at full size after scaling both to the working size. Replaces the map only when complete;
  // false when stopped.
  bool build(const cv::Mat& watershed, const cv::Mat& mask, int count, cv::Size workingSize, const StopCheck& stopped);

  // The radius maps the blur jobs read; each leaves the buffer as given while there is no map.
  void getBlurRadius(int metrics, std::uint8_t* map, int width, int height) const;
  void getSmallBlurRadius(int width, int height, std::uint8_t* map) const;

  void clear();
  // The level map (empty before the first region job of a photo); shared, never written once made.
  cv::Mat levels() const;

 private:
  mutable std::mutex m_mutex;
  cv::Mat m_levels;  // CV_8UC1 at the working size, top row first
};
