#pragma once
// The pixel work of the two foreground filters, on premultiplied RGBA.
//
// Both work on straight colour, blur it weighted by alpha (the blur of premultiplied colour over
// the blur of alpha, so transparent pixels do not darken a subject's rim), clamp to 0..1,
// premultiply again and leave alpha as it was. A zero, negative or non-finite strength or radius
// returns the input itself. Rows are spread over OpenCV's worker threads; any thread may call.

#include <memory>

#include "RgbaImage.h"

namespace fx {

// Blur of the unsharp mask: an exact Gaussian, three box blurs of the same spread, or (automatic)
// exact up to sigma 8 and boxes above, where an exact kernel costs tens of times more.
enum class GaussianMethod { Automatic, Exact, Boxes };

// "Sharpen": Y = 0.2126 R + 0.7152 G + 0.0722 B, D = Y - Gauss(1.69)(Y), every channel + 0.2 ×
// sharpness × D.
std::shared_ptr<const RgbaImage> sharpenLuminance(const std::shared_ptr<const RgbaImage>& image, float sharpness);

// "Unsharp Mask": every channel c + intensity × (c - Gauss(radius)(c)).
std::shared_ptr<const RgbaImage> unsharpMask(const std::shared_ptr<const RgbaImage>& image, float radius,
                                             float intensity, GaussianMethod method = GaussianMethod::Automatic);

}  // namespace fx
