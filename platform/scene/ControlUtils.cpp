#include "ControlUtils.h"

#include <algorithm>
#include <cmath>

namespace scene {

HSV ControlUtils::HSVfromRGB(RGBA in) {
  HSV out;
  const double low = std::min({in.r, in.g, in.b});
  const double high = std::max({in.r, in.g, in.b});
  out.v = high;
  const double delta = high - low;
  if (high <= 0) {
    out.s = 0;
    out.h = -1;
    return out;
  }
  out.s = delta / high;
  // A grey has delta 0: 0 / 0 leaves the hue NaN on purpose.
  if (in.r >= high) {
    out.h = (in.g - in.b) / delta;
  } else if (in.g >= high) {
    out.h = 2.0 + (in.b - in.r) / delta;
  } else {
    out.h = 4.0 + (in.r - in.g) / delta;
  }
  out.h *= 60.0;
  if (out.h < 0) out.h += 360.0;
  return out;
}

RGBA ControlUtils::RGBfromHSV(HSV in) {
  RGBA out;
  // Without saturation the hue means nothing: a grey of the value (black when the value is 0).
  if (in.s <= 0.0 || std::isnan(in.h)) {
    out.r = out.g = out.b = in.v;
    return out;
  }
  double hh = in.h;
  if (hh >= 360.0 || hh < 0) hh = 0;
  hh /= 60.0;
  const long i = long(hh);
  const double ff = hh - double(i);
  const double p = in.v * (1.0 - in.s);
  const double q = in.v * (1.0 - in.s * ff);
  const double t = in.v * (1.0 - in.s * (1.0 - ff));
  switch (i) {
    case 0: out = {in.v, t, p}; break;
    case 1: out = {q, in.v, p}; break;
    case 2: out = {p, in.v, t}; break;
    case 3: out = {p, q, in.v}; break;
    case 4: out = {t, p, in.v}; break;
    default: out = {in.v, p, q}; break;
  }
  return out;
}

}  // namespace scene
