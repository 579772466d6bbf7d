/*
 * Exposes sharpenLuminance as a filter whose single input, index 0, is passed as sharpness on
 * every render.
 */
#include "SharpenLuminanceFilter.h"

#include "ForegroundKernels.h"

namespace fx {

SharpenLuminanceFilter::SharpenLuminanceFilter() : ForegroundFilter({{"inputSharpness", 2.0f, 2.0f}}) {}

std::shared_ptr<const RgbaImage> SharpenLuminanceFilter::render(const std::shared_ptr<const RgbaImage>& input) const {
  return sharpenLuminance(input, valueAt(0));
}

}  // namespace fx
