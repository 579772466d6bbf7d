#include "PngFiles.h"

#include <png.h>

#include <bit>
#include <stdexcept>

namespace fixtures {
namespace {

void append(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> pngOf(const PngLayout& layout, const cv::Mat& samples) {
  CV_Assert(samples.depth() == CV_16U);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  // Rows as libpng takes them before packing: a byte a sample, or two in the machine's order.
  const int bytesPerSample = layout.bits == 16 ? 2 : 1;
  std::vector<std::vector<std::uint8_t>> rows(samples.rows);
  for (int y = 0; y < samples.rows; ++y) {
    rows[y].resize(std::size_t(samples.cols) * samples.channels() * bytesPerSample);
    const std::uint16_t* from = samples.ptr<std::uint16_t>(y);
    for (std::size_t i = 0; i < std::size_t(samples.cols) * samples.channels(); ++i) {
      if (bytesPerSample == 2) reinterpret_cast<std::uint16_t*>(rows[y].data())[i] = from[i];
      else rows[y][i] = std::uint8_t(from[i]);
    }
  }
  std::vector<png_bytep> rowPointers;
  for (auto& row : rows) rowPointers.push_back(row.data());
  std::vector<png_color> palette;
  for (const auto& entry : layout.palette) palette.push_back({entry[0], entry[1], entry[2]});
  png_color_16 transparent{};
  if (layout.transparentColour) {
    const auto& c = *layout.transparentColour;
    transparent = {0, c[0], c[1], c[2], c[0]};
  }
  // The exif block: a big-endian TIFF header and one directory with the Orientation tag.
  std::vector<png_byte> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                                0, png_byte(layout.exifOrientation), 0, 0, 0, 0, 0, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write the PNG");
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, png_uint_32(samples.cols), png_uint_32(samples.rows), layout.bits, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!layout.paletteAlpha.empty() || layout.transparentColour) {
    png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()),
                 layout.transparentColour ? &transparent : nullptr);
  }
  if (layout.exifOrientation) png_set_eXIf_1(png, info, png_uint_32(exif.size()), exif.data());
  png_write_info(png, info);
  if (layout.bits < 8) png_set_packing(png);
  if (layout.bits == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  png_write_image(png, rowPointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace fixtures
