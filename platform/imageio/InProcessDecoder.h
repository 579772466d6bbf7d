#pragma once
// Decoding in the calling process, with no limits beyond the header checks: the decoder helper's
// own work, the fuzz targets and checks of the codecs. Programs read pictures with readImage and
// the others of ImageDecoder.h, which decode in the helper.

#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "Decoders.h"
#include "HeaderJudgement.h"
#include "JudgedDecode.h"
#include "ImageDecoder.h"

namespace imageio {

// Decodes file contents held in memory, judged as the same bytes in a file would be; fileName
// only chooses the raw route by its extension.
bool decodeImage(std::span<const std::uint8_t> bytes, std::string_view fileName, Image& out);

namespace detail {

// A whole file's bytes decoded as readImage decodes them: the raw decoder first on the raw route,
// then the codecs once the header, the JPEG scans and the decoded size are judged. May throw.
bool decodeJudged(std::span<const std::uint8_t> bytes, bool rawRoute, cv::Mat& decoded);

}  // namespace detail
}  // namespace imageio
