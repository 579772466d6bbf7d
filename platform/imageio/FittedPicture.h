#pragma once
// A picture as the painting document keeps it (premultiplied RGBA, bottom row first, rows packed),
// scaled down so that neither side is longer than a bound: a document's background and the
// thumbnail of it. A file of the program's resources folder is decoded in this process, any other
// by the decoder helper, which scales it too, so that the program never holds its full size.
// Any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace imageio {

struct FittedPicture {
  int width = 0, height = 0;  // as decoded, oriented and fitted
  // The size its header declares, before any orientation, as readHeaderSize judges it.
  int judgedWidth = 0, judgedHeight = 0;
  std::vector<std::uint8_t> rgba;
};

// The picture in the file, fitted to longest; false when it cannot be decoded.
bool readFittedPicture(const std::string& path, int longest, FittedPicture& out);

// width x height premultiplied pixels scaled into toWidth x toHeight (rows packed, in the same
// order): by area when shrinking, so that every pixel counts; bilinear when growing.
void scalePixels(const std::uint8_t* pixels, int width, int height, std::uint8_t* to, int toWidth, int toHeight);

}  // namespace imageio
