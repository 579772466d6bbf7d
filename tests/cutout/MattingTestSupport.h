#pragma once
// Callback doubles for the matting object, as the plug-in binds them: the show-matte double copies
// the cut-out, the trimap-mask double keeps the picture and frees it.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "sharedmatting.h"

namespace test {

struct CallbackRecorder {
  std::string order;  // 'S' for each show-matte call, 'T' for each trimap-mask call
  std::vector<std::thread::id> threads;
  cv::Mat cutout;
  cv::Mat picture;  // CV_32SC1: the picture's pixels as ints
  std::function<void()> onShow, onTrimap;

  ShowMatteCallback show() {
    return [this](cv::Mat& image) {
      order += 'S';
      threads.push_back(std::this_thread::get_id());
      cutout = image.clone();
      if (onShow) onShow();
    };
  }
  TrimapMaskCallback trimap() {
    return [this](int* pixels, int width, int height) {
      order += 'T';
      threads.push_back(std::this_thread::get_id());
      picture = cv::Mat(height, width, CV_32SC1, pixels).clone();
      std::free(pixels);
      if (onTrimap) onTrimap();
    };
  }
};

}  // namespace test
