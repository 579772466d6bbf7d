#pragma once
// What the "Attention" alert says when a photo is refused for a reason the user can act on: the
// system's error on opening or reading it, its size against the largest picture that can be
// opened, or a JPEG 2000's packets against the most the decoder takes. The file is named as its name shows, bytes that are not UTF-8 as U+FFFD.

#include <string>

#include "ImageDecoder.h"

struct ImportRefusal {
  // The alert's text, in UTF-8; "" for a picture that could not be decoded (the alert then says
  // it is likely to be damaged) or one that was not refused.
  static std::string text(const imageio::Refusal& refusal, const std::string& path);
  // The text for a file the system would not open with this errno.
  static std::string systemError(const std::string& path, int error);
  // The text for a photo whose scaled copy could not be written, for the system's reason (errno,
  // 0 when there is none); the photo itself is sound.
  static std::string copyNotWritten(const std::string& path, int error);
  // The last component of a path as UTF-8.
  static std::string shownName(const std::string& path);
};
