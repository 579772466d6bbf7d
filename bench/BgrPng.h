#pragma once
// Writes an OpenCV BGR picture as a PNG file, as a photo for the engine to import.

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "ImageEncoder.h"

inline void writeBgrPng(const std::string& path, const cv::Mat& bgr) {
  imageio::Image image;
  image.width = bgr.cols;
  image.height = bgr.rows;
  image.rgba.resize(std::size_t(bgr.cols) * bgr.rows * 4);
  cv::Mat rgba(bgr.rows, bgr.cols, CV_8UC4, image.rgba.data());
  cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
  std::vector<std::uint8_t> bytes;
  imageio::encodeImage(image, "png", bytes);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}
