#pragma once
// Colour conversions of the controls, in double, components 0 to 1, hue in degrees.
// HSVfromRGB gives a grey the hue NaN (no hue), and black the hue -1 with saturation 0.
// RGBfromHSV gives (v, v, v) whenever the saturation is 0 or less, whatever the hue says.

namespace scene {

struct RGBA {
  double r = 0, g = 0, b = 0, a = 1;
};

struct HSV {
  double h = 0, s = 0, v = 0;
};

struct ControlUtils {
  static HSV HSVfromRGB(RGBA rgb);
  static RGBA RGBfromHSV(HSV hsv);
};

}  // namespace scene
