#pragma once
// Plain value types of the scene layer: points and sizes in points, pixel rectangles, colours.

#include <cstdint>

namespace scene {

struct Point {
  float x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle of whole pixels, origin at the bottom-left of its framebuffer.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Straight (not premultiplied) colour, components 0 to 1.
struct Color4F {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color4F&, const Color4F&) = default;
};

struct Color4B {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color4B&, const Color4B&) = default;
};

inline Color4F toColor4F(Color4B c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace scene
