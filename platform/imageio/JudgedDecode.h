#pragma once
// The codecs' decode of a picture once its header, its JPEG scans and its decoded size are judged:
// all of decoding that needs no camera raw library. The decoder helper runs it after the raw
// route (InProcessDecoder.h); the program runs it only for pictures of its own resources folder
// (BundledImage.h).

#include <cstdint>
#include <opencv2/core.hpp>
#include <span>

#include "Decoders.h"
#include "HeaderJudgement.h"

namespace imageio::detail {

// The codecs' settings from the environment, set once before the first decode.
void configureCodecs();

// Every format the codecs read has a known header; anything else (GIF included) is not read.
// A JPEG's scans and end are judged from the whole file, which only this sees. May throw.
bool decodeWithHeader(std::span<const std::uint8_t> bytes, cv::Mat& decoded);

}  // namespace imageio::detail
