#pragma once
// The size limit of photos in the focus plug-in: the longer side at most 1472 pixels, larger
// photos replaced by a scaled PNG copy in the plug-in's working folder.

#include <string>

#include "ImageDecoder.h"

struct PhotoLimit {
  static constexpr int kMaxSide = 1472;

  // Limits width × height in place, aspect kept, the short side truncated; true when it changed.
  // A side of exactly kMaxSide is left alone.
  static bool GetLimitedImageSize(int& width, int& height);

  // Writes the photo decoded from path, scaled to width × height by area averaging, as PNG data
  // under the photo's own file name (extension kept) in folder, replacing an earlier copy
  // atomically; path may be the copy itself. scaled gets the pixels written, which a decode of the
  // copy gives back. Returns the copy's path, or "" when the folder is "" or the photo cannot be
  // scaled or written.
  static std::string resizeFile(const std::string& path, const imageio::Image& photo, const std::string& folder,
                                int width, int height, imageio::Image& scaled);
};
