/*
 * Exposes unsharpMask as a filter: input 0 is the radius, input 1 the intensity; no Gaussian
 * method is passed.
 */
#include "UnsharpMaskFilter.h"

#include "ForegroundKernels.h"

namespace fx {

UnsharpMaskFilter::UnsharpMaskFilter()
    : ForegroundFilter({{"inputRadius", 2.5f, 2.5f}, {"inputIntensity", 0.5f, 0.5f}}) {}

std::shared_ptr<const RgbaImage> UnsharpMaskFilter::render(const std::shared_ptr<const RgbaImage>& input) const {
  return unsharpMask(input, valueAt(0), valueAt(1));
}

}  // namespace fx
