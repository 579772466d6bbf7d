#pragma once
// A premultiplied 8-bit RGBA picture that never changes once made and is shared by whoever holds
// it: the input and output of the foreground filters. Its bytes are either its own or the
// caller's, kept alive by a keeper the picture holds (a QImage, say), so a host hands its pixels
// over and takes results back without a copy. Any thread may read it.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fx {

class RgbaImage {
  struct Token {};

 public:
  // Zeroed bytes of its own, rows packed; null for a size of 0 or less.
  static std::shared_ptr<RgbaImage> create(int width, int height);
  // The caller's bytes, read in place and never written; keeper lives as long as the picture.
  // Null for a size of 0 or less, null pixels, or fewer than 4 × width bytes a row.
  static std::shared_ptr<const RgbaImage> wrap(const std::uint8_t* pixels, int width, int height,
                                               std::size_t bytesPerRow, std::shared_ptr<const void> keeper);

  RgbaImage(Token, int width, int height, std::size_t bytesPerRow);

  int width() const { return m_width; }
  int height() const { return m_height; }
  std::size_t bytesPerRow() const { return m_bytesPerRow; }
  const std::uint8_t* pixels() const { return m_pixels; }
  const std::uint8_t* row(int y) const { return m_pixels + static_cast<std::size_t>(y) * m_bytesPerRow; }
  // Only while a maker fills a picture of its own (create's result); a wrapped picture is const.
  std::uint8_t* row(int y) {
    assert(!m_own.empty());
    return m_own.data() + static_cast<std::size_t>(y) * m_bytesPerRow;
  }

 private:
  int m_width, m_height;
  std::size_t m_bytesPerRow;
  const std::uint8_t* m_pixels = nullptr;
  std::vector<std::uint8_t> m_own;
  std::shared_ptr<const void> m_keeper;
};

}  // namespace fx
