/*
 * Builds the test pictures as packed RGBA buffers, four bytes a pixel, and wraps each in a shared
 * const image. blank zeroes a buffer, so every pixel starts transparent black. put writes one
 * pixel, and each make function fills its regions with put. photoColour is the one formula for the
 * photo, so tests compare drawn pixels against it.
 */
#include "ResultViewFixture.h"

namespace test {

namespace {

void put(FocusImage& image, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // The offset is (y × width + x) × 4: for (120, 70) in the 300-wide picture it is (70 × 300 +
  // 120) × 4 = 84480. Callers keep x and y inside the picture.
  std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

FocusImage blank(int width, int height) {
  FocusImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(std::size_t(width) * height * 4, 0);
  return image;
}

}  // namespace

// At (250, 20) this gives (20, 40 + 10, 100 + 125) = (20, 50, 225). The largest value is 249, so
// no channel passes 255.
QRgb photoColour(QPoint at) { return qRgb(20, 40 + at.y() / 2, 100 + at.x() / 2); }

SharedFocusImage makePhoto() {
  FocusImage image = blank(kPhotoWidth, kPhotoHeight);
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      const QRgb c = photoColour({x, y});
      put(image, x, y, std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)), 255);
    }
  return std::make_shared<const FocusImage>(std::move(image));
}

SharedFocusImage makeCutOut() {
  FocusImage image = blank(kPhotoWidth, kPhotoHeight);
  for (int y = 50; y < 100; ++y)
    for (int x = 100; x < 150; ++x) put(image, x, y, 255, 0, 0, 255);
  // This is full red at half coverage, already premultiplied. It contains kHalfPixel (40, 150).
  for (int y = 140; y < 160; ++y)
    for (int x = 20; x < 60; ++x) put(image, x, y, 128, 0, 0, 128);
  return std::make_shared<const FocusImage>(std::move(image));
}

SharedFocusImage makeFilled(int width, int height, std::uint32_t rgba) {
  FocusImage image = blank(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      put(image, x, y, std::uint8_t(rgba >> 24), std::uint8_t(rgba >> 16), std::uint8_t(rgba >> 8), std::uint8_t(rgba));
  return std::make_shared<const FocusImage>(std::move(image));
}

}  // namespace test
