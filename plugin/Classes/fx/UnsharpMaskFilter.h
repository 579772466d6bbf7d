#pragma once
// "CIUnsharpMask": inputs "inputRadius" (the Gaussian's sigma, 2.5 by default) and
// "inputIntensity" (0.5 by default).

#include "ForegroundFilter.h"

namespace fx {

class UnsharpMaskFilter final : public ForegroundFilter {
 public:
  UnsharpMaskFilter();

 private:
  std::shared_ptr<const RgbaImage> render(const std::shared_ptr<const RgbaImage>& input) const override;
};

}  // namespace fx
