#pragma once
// "CISharpenLuminance": sharpens luminance only; input "inputSharpness", 2 by default.

#include "ForegroundFilter.h"

namespace fx {

class SharpenLuminanceFilter final : public ForegroundFilter {
 public:
  SharpenLuminanceFilter();

 private:
  std::shared_ptr<const RgbaImage> render(const std::shared_ptr<const RgbaImage>& input) const override;
};

}  // namespace fx
