#pragma once
// Writes an OpenCV picture (BGR or BGRA) as a file with the program's own encoder, as a photo for
// a test or benchmark to import.

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ImageEncoder.h"

namespace test {

// type: "png", "jpg", ...; false when the picture cannot be encoded or the file written.
inline bool writeBgrPicture(const std::filesystem::path& path, const cv::Mat& bgr, const char* type = "png") {
  imageio::Image image;
  image.width = bgr.cols;
  image.height = bgr.rows;
  image.rgba.resize(std::size_t(bgr.cols) * bgr.rows * 4);
  cv::Mat rgba(bgr.rows, bgr.cols, CV_8UC4, image.rgba.data());
  cv::cvtColor(bgr, rgba, bgr.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA);
  std::vector<std::uint8_t> bytes;
  if (!imageio::encodeImage(image, type, bytes)) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace test
