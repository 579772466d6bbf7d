#pragma once
// What the program and the decoder both judge of a picture before it is decoded: the size its
// header declares against the limits, the camera raw names, and the size a picture is fitted to.
// Only this project's bounded header readers touch the file here; no codec does.

#include <optional>
#include <string_view>

#include "Decoders.h"
#include "ImageDecoder.h"

namespace imageio::detail {

// "raw" and "arw", any case.
bool hasRawExtension(std::string_view name);

// The size a picture declares, judged from what its header takes to read (HeaderSource): nullopt
// for no picture the codecs may decode, with the reason on standard error when it is more than
// "not a picture", and in refusal when given.
class HeaderSource;
std::optional<PixelSize> judged(HeaderSource& source, Refusal* refusal = nullptr);

// What fitSize gives: width and height scaled so that neither is over longest, no side below one
// pixel; unchanged when they already fit.
struct Fit {
  int width = 0, height = 0;
  bool scaled = false;
};
Fit fitSize(int width, int height, int longest);

}  // namespace imageio::detail
