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

// Origin (bottom-left) and size, in points.
struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(float x, float y, float width, float height) : origin{x, y}, size{width, height} {}
  float minX() const { return origin.x; }
  float minY() const { return origin.y; }
  float maxX() const { return origin.x + size.width; }
  float maxY() const { return origin.y + size.height; }
  // Edges included.
  bool contains(Point p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
  friend bool operator==(const Rect&, const Rect&) = default;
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

struct Color3B {
  std::uint8_t r = 255, g = 255, b = 255;
  friend bool operator==(const Color3B&, const Color3B&) = default;
};

struct Color4B {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color4B&, const Color4B&) = default;
};

inline Color4F toColor4F(Color4B c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace scene
