#pragma once
// A stand-in for the program's GL window in tests without X: an EGL surfaceless context with an
// RGBA8 framebuffer of the given pixel size bound as the window (not framebuffer 0, like a Qt GL
// widget's) and a current scene::RenderContext whose window is that size in points.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EglContext.h"

namespace scene {
class RenderContext;
}

namespace test {

class EglWindow {
 public:
  // widthPx × heightPx pixels; the window measures them / pixelRatio in points.
  EglWindow(int widthPx, int heightPx, float pixelRatio = 1);
  ~EglWindow();
  EglWindow(const EglWindow&) = delete;
  EglWindow& operator=(const EglWindow&) = delete;

  bool ok() const { return m_framebuffer != 0; }
  const std::string& error() const { return m_error; }

  int widthPx() const { return m_width; }
  int heightPx() const { return m_height; }
  unsigned framebuffer() const { return m_framebuffer; }
  scene::RenderContext& renderContext() { return *m_renderContext; }

  // Binds the window's framebuffer for drawing and reading, with a viewport over it.
  void bind();
  void clear(float r, float g, float b, float a);
  // One RGBA pixel, origin bottom-left.
  std::array<std::uint8_t, 4> pixel(int x, int y);
  // All pixels, bottom row first.
  std::vector<std::uint8_t> pixels();

 private:
  EglContext m_context;
  int m_width, m_height;
  unsigned m_texture = 0;
  unsigned m_framebuffer = 0;
  std::unique_ptr<scene::RenderContext> m_renderContext;
  std::string m_error;
};

}  // namespace test
