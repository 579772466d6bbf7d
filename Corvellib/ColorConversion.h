#pragma once
// Colour conversions in place on three floats in 0..1, hue in turns.

namespace corvel {

void rgb_to_hsv(float* r, float* g, float* b);
void hsv_to_rgb(float* h, float* s, float* v);
void rgb_to_hsl(float* r, float* g, float* b);
void hsl_to_rgb(float* h, float* s, float* l);

}  // namespace corvel
