#pragma once
// A soft-edged disc to matte, with its true alpha and trimap, and the host's pixel layout that
// the matting object's in-memory loads and setImageData take.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace test {

struct SoftDisc {
  cv::Mat image;   // CV_8UC3, BGR
  cv::Mat alpha;   // CV_32FC1, 0 to 1
  cv::Mat trimap;  // CV_8UC1: 255 where alpha is 1, 0 where it is 0, 128 between
};

SoftDisc makeSoftDisc(int width, int height, unsigned seed = 1);

// BGR or BGRA pixels as the host hands them over: straight RGBA, bottom row first.
std::vector<std::uint8_t> hostPixels(const cv::Mat& image);

}  // namespace test
