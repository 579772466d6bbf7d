#pragma once
// The size limit of photos in the focus plug-in: the longer side at most 1472 pixels, larger
// photos replaced by a scaled PNG copy in the plug-in's working folder.

#include <string>

#include "ImageDecoder.h"

struct PhotoLimit {
  static constexpr int kMaxSide = 1472;

  // Limits width × height in place, aspect kept, the short side truncated but never below one
  // pixel; true when it changed. A side of exactly kMaxSide is left alone.
  static bool GetLimitedImageSize(int& width, int& height);

  // Writes the photo decoded from path and already scaled (imageio::readFittedImage) as PNG data
  // under the photo's own file name (extension kept) in folder, replacing an earlier copy
  // atomically; path may be the copy itself. A decode of the copy gives back scaled. Returns the
  // copy's path, or "" when the folder is "" or the copy cannot be written; then error, when given,
  // holds the system's reason for a write that failed (0 for any other failure).
  static std::string writeScaledCopy(const std::string& path, const imageio::Image& scaled, const std::string& folder,
                                     int* error = nullptr);
};
