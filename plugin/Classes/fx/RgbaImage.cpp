/*
 * Makes the two kinds of picture: create allocates packed, zeroed rows of its own and points
 * m_pixels at them once they are filled, while wrap only records the caller's pointer and stride
 * and holds the keeper so those bytes outlive the picture.
 */
#include "RgbaImage.h"

#include <utility>

#include "HugePages.h"

namespace fx {

RgbaImage::RgbaImage(Token, int width, int height, std::size_t bytesPerRow)
    : m_width(width), m_height(height), m_bytesPerRow(bytesPerRow) {}

std::shared_ptr<RgbaImage> RgbaImage::create(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  auto image = std::make_shared<RgbaImage>(Token{}, width, height, stride);
  // Reserved first, so that the zeroing already lands in huge pages.
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  image->m_own.reserve(bytes);
  imageio::detail::adviseHugePages(image->m_own.data(), bytes);
  image->m_own.assign(bytes, 0);
  image->m_pixels = image->m_own.data();
  return image;
}

std::shared_ptr<const RgbaImage> RgbaImage::wrap(const std::uint8_t* pixels, int width, int height,
                                                 std::size_t bytesPerRow, std::shared_ptr<const void> keeper) {
  // A stride below 4 × width would make rows overlap: a width of 100 needs bytesPerRow of at least
  // 400.
  if (!pixels || width <= 0 || height <= 0 || bytesPerRow < static_cast<std::size_t>(width) * 4) return nullptr;
  auto image = std::make_shared<RgbaImage>(Token{}, width, height, bytesPerRow);
  image->m_pixels = pixels;
  image->m_keeper = std::move(keeper);
  return image;
}

}  // namespace fx
