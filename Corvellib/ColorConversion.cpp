/*
 * Converts colours in place between RGB and HSV or HSL, writing the results back through the same
 * three pointers in order. Saturation, value, lightness and RGB inputs are clamped to 0..1, with
 * NaN becoming 0. Hues are wrapped into one turn. Both RGB-to-other conversions take their hue
 * from hue_sixths.
 */
#include "ColorConversion.h"

#include <cmath>

namespace corvel {

namespace {

// NaN becomes 0: a colour channel must never carry it into an integer conversion.
float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

float max3(float a, float b, float c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
float min3(float a, float b, float c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }

// Called with hue shifted by up to ±2 sixths, so hue lies in -2..8, and one wrap brings it into
// 0..6. The output rises over 0..1, stays at n2 over 1..3, falls over 3..4 and stays at n1 after
// that.
float hsl_value(float n1, float n2, float hue) {
  if (hue > 6.0f)
    hue -= 6.0f;
  else if (hue < 0.0f)
    hue += 6.0f;
  if (hue < 1.0f) return n1 + (n2 - n1) * hue;
  if (hue < 3.0f) return n2;
  if (hue < 4.0f) return n1 + (n2 - n1) * (4.0f - hue);
  return n1;
}

// The hue of r, g, b in sixths of a turn, for a colour whose max and min differ by delta.
float hue_sixths(float r, float g, float b, float max, float delta) {
  // Example: r=1, g=0, b=0.5 gives max 1 and delta 1, so the hue is (0-0.5)/1 = -0.5. The caller
  // adds 6 to get 5.5 sixths, which is about 0.917 of a turn.
  if (r == max) return (g - b) / delta;
  if (g == max) return 2.0f + (b - r) / delta;
  return 4.0f + (r - g) / delta;
}

}  // namespace

void rgb_to_hsv(float* r_, float* g_, float* b_) {
  const float r = clamp01(*r_), g = clamp01(*g_), b = clamp01(*b_);
  const float max = max3(r, g, b), min = min3(r, g, b);
  const float v = max;
  const float delta = max - min;
  float h = 0.0f, s = 0.0f;
  // A colour whose channels differ by no more than 0.0001 counts as grey, with h = s = 0. A
  // positive delta also means max > 0, so the division that follows is never by zero.
  if (delta > 0.0001f) {
    s = delta / max;
    h = hue_sixths(r, g, b, max, delta);
    // Only the red branch can go negative: the green branch is at least 1 and the blue branch at
    // least 3.
    if (r == max && h < 0.0f) h += 6.0f;
    h /= 6.0f;
  }
  *r_ = h;
  *g_ = s;
  *b_ = v;
}

void hsv_to_rgb(float* h_, float* s_, float* v_) {
  float h = *h_;
  const float s = clamp01(*s_), v = clamp01(*v_);
  // Wraps any finite hue into [0, 1), so -0.25 becomes 0.75.
  h = h - std::floor(h);
  float r, g, b;
  if (s == 0.0f) {
    r = g = b = v;
  } else {
    float hue = h * 6.0f;
    // Also catches a hue that was not finite: its integer part must stay within 0..5.
    if (!(hue >= 0.0f && hue < 6.0f)) hue = 0.0f;
    const int i = int(hue);
    const float f = hue - float(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
      case 0: r = v; g = t; b = p; break;
      case 1: r = q; g = v; b = p; break;
      case 2: r = p; g = v; b = t; break;
      case 3: r = p; g = q; b = v; break;
      case 4: r = t; g = p; b = v; break;
      // Covers i = 5, the last sixth.
      default: r = v; g = p; b = q; break;
    }
  }
  *h_ = r;
  *s_ = g;
  *v_ = b;
}

void rgb_to_hsl(float* r_, float* g_, float* b_) {
  const float r = clamp01(*r_), g = clamp01(*g_), b = clamp01(*b_);
  const float max = max3(r, g, b), min = min3(r, g, b);
  const float l = (max + min) / 2.0f;
  float h = 0.0f, s = 0.0f;
  if (max != min) {
    const float delta = max - min;
    // The two saturation formulas divide by max+min, or by its mirror around 1, so that s stays in
    // 0..1 on both sides of mid lightness.
    s = l <= 0.5f ? delta / (max + min) : delta / (2.0f - max - min);
    h = hue_sixths(r, g, b, max, delta) / 6.0f;
    if (h < 0.0f) h += 1.0f;
  }
  *r_ = h;
  *g_ = s;
  *b_ = l;
}

void hsl_to_rgb(float* h_, float* s_, float* l_) {
  const float h = *h_;
  const float s = clamp01(*s_), l = clamp01(*l_);
  float r, g, b;
  if (s == 0.0f) {
    r = g = b = l;
  } else {
    // Example: l=0.25 and s=1 give m2=0.5 and m1=0. Pure red (h=0) then yields
    // r=hsl_value(0,0.5,2)=0.5, g=0 and b=hsl_value at 4, which is n1=0.
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;
    const float h6 = 6.0f * (h - std::floor(h));
    r = hsl_value(m1, m2, h6 + 2.0f);
    g = hsl_value(m1, m2, h6);
    b = hsl_value(m1, m2, h6 - 2.0f);
  }
  *h_ = r;
  *s_ = g;
  *l_ = b;
}

}  // namespace corvel
