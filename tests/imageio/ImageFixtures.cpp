#include "ImageFixtures.h"

#include <zlib.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>

namespace fixtures {
namespace {

void putBe32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int shift = 24; shift >= 0; shift -= 8) v.push_back(std::uint8_t(x >> shift));
}

void putPngChunk(std::vector<std::uint8_t>& v, const char* type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  putBe32(v, std::uint32_t(data.size()));
  v.insert(v.end(), body.begin(), body.end());
  putBe32(v, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

}  // namespace

std::vector<std::uint8_t> encode(const std::string& extension, const cv::Mat& bgr) {
  std::vector<std::uint8_t> bytes;
  if (!cv::imencode(extension, bgr, bytes)) throw std::runtime_error("cannot encode " + extension);
  return bytes;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> jpegWithOrientation(const cv::Mat& bgr, int orientation) {
  const std::vector<std::uint8_t> jpeg = encode(".jpg", bgr);
  // APP1: "Exif", then a big-endian TIFF header and one directory with the Orientation tag.
  const std::vector<std::uint8_t> app1 = {
      0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,               // marker, length 34
      'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                    // TIFF header
      0x00, 0x01,                                                      // one entry
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,                  // Orientation, SHORT, 1
      0x00, std::uint8_t(orientation), 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // value, no next IFD
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // SOI
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  putBe32(ihdr, width);
  putBe32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  putPngChunk(v, "IHDR", ihdr);
  putPngChunk(v, "IEND", {});
  return v;
}

}  // namespace fixtures
