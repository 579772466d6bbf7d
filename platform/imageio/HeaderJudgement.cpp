/*
 * Judges a picture before it is decoded. judged takes the size headerSize declares, checks it with
 * refusalOf against the file's first bytes and size, prints any reason to standard error, and
 * turns the outcome into the Refusal the user is shown. hasRawExtension looks only at the name's
 * last extension, and fitSize computes a fitted size by truncation.
 */
#include "HeaderJudgement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "HeaderSource.h"

namespace imageio::detail {
namespace {

// The size reasons a user can act on; any other reason to refuse a declared size is the file's
// (a PNG whose data cannot hold its rows), and so is a side of 0.
Refusal sizeRefusal(const PixelSize& size) {
  const Refusal undecodable{.reason = Refusal::Reason::Undecodable};
  // Caught before sizeLimitOver, which would count a side of 0 as over the pixel cap.
  if (size.width == 0 || size.height == 0) return undecodable;
  Refusal refusal{.width = size.width, .height = size.height};
  switch (sizeLimitOver(size)) {
    case SizeLimit::Pixels:
      refusal.reason = Refusal::Reason::TooManyPixels;
      refusal.limit = kMaxPixels;
      break;
    case SizeLimit::CodecSide:
      refusal.reason = Refusal::Reason::SideTooLong;
      refusal.limit = kMaxCodecSide;
      break;
    case SizeLimit::DecodedBytes:
      refusal.reason = Refusal::Reason::TooManyBytes;
      refusal.limit = kMaxDecodedBytes;
      refusal.bytesPerPixel = size.bytesPerPixel;
      break;
    // Within every limit: the refusal came from refusalOf's other checks (PNG data, file size),
    // which belong to the file.
    case SizeLimit::None: return undecodable;
  }
  return refusal;
}

}  // namespace

bool hasRawExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: "dir.raw/file" has no extension.
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "raw" || ext == "arw";
}

std::optional<PixelSize> judged(HeaderSource& source, Refusal* refusal) {
  std::string why;
  Refusal headerRefusal;
  const auto declared = headerSize(source, &why, &headerRefusal);
  // A declared size's reason comes from refusalOf alone, replacing any from headerSize; an empty
  // one lets the size pass.
  if (declared) why = refusalOf(*declared, source.head(), source.size());
  if (declared && why.empty()) return declared;
  if (!why.empty()) std::fprintf(stderr, "image refused: %s\n", why.c_str());
  // A declared size refused is explained by its size; an undeclared one by headerSize's own
  // refusal.
  if (refusal) *refusal = declared ? sizeRefusal(*declared) : headerRefusal;
  return std::nullopt;
}

Fit fitSize(int width, int height, int longest) {
  if (longest <= 0 || (width <= longest && height <= longest)) return {width, height, false};
  const auto shorter = [longest](int side, int longer) {
    // Computed in double so side * longest cannot overflow int. 4000 x 3000 fitted to 1000 gives
    // 1000 x 750; 10000 x 1 fitted to 100 gives 0.01, raised to 1.
    return std::max(1, int(std::trunc(double(side) * longest / longer)));
  };
  if (width > height) return {longest, shorter(height, width), true};
  if (height > width) return {shorter(width, height), longest, true};
  // Square pictures take longest on both sides.
  return {longest, longest, true};
}

}  // namespace imageio::detail
