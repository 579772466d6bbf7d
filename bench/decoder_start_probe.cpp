// decoder_start_probe MODE GAP_MS PHOTO: a freshly started program's first import of a photo, its
// decode fitted to 1472 pixels, timed from the import's start. "helper": the decoder helper is
// started as the window shows it (startDecoderHelper), GAP_MS before the import, and decodes the
// photo; "inprocess": the photo is decoded in this process, as programs did before the helper.
// Prints the import's milliseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ImageDecoder.h"
#include "InProcessDecoder.h"

namespace {

bool decodeInProcess(const std::string& path, imageio::Image& out) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
  imageio::Image whole;
  if (!imageio::decodeImage(bytes, path, whole)) return false;
  const imageio::detail::Fit fit = imageio::detail::fitSize(whole.width, whole.height, 1472);
  const cv::Mat rgba(whole.height, whole.width, CV_8UC4, whole.rgba.data());
  out = {fit.width, fit.height, std::vector<std::uint8_t>(std::size_t(fit.width) * fit.height * 4)};
  cv::resize(rgba, cv::Mat(fit.height, fit.width, CV_8UC4, out.rgba.data()), cv::Size(fit.width, fit.height), 0, 0,
             cv::INTER_AREA);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1], photo = argv[3];
  const bool helper = mode == "helper";
  if (helper) imageio::startDecoderHelper();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  const auto start = std::chrono::steady_clock::now();
  imageio::Image image;
  bool scaled = false;
  const bool decoded = helper ? imageio::readFittedImage(photo, 1472, image, scaled) : decodeInProcess(photo, image);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!decoded || image.width != 1472) return 1;
  std::printf("%.3f\n", ms);
  return 0;
}
