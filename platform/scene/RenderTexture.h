#pragma once
// An off-screen render target: a framebuffer with an RGBA8 texture of exactly width × height
// pixels (linear filtering, clamped), transparent black when made. begin() binds it with a
// viewport over its pixels and a projection in them (origin bottom-left, y up); end() puts back
// the framebuffer bindings, viewport, scissor flag and box, and matrices begin() found. Pairs
// nest. Blending and the current program are left to the caller.

#include <cstdint>
#include <memory>
#include <span>

#include "Geometry.h"

namespace scene {

class Program;

class RenderTexture {
  struct Token {};

 public:
  // Null (one stderr line, nothing left allocated or bound) for a side outside
  // 1 … GL_MAX_TEXTURE_SIZE or an incomplete framebuffer.
  static std::unique_ptr<RenderTexture> create(int width, int height);

  RenderTexture(Token, int width, int height);
  ~RenderTexture();
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  // With a clip rectangle (pixels, origin bottom-left), draws and clears until end() change
  // only the pixels inside it.
  void begin(const PixelRect* clip = nullptr);
  void end();
  // Fills the whole target, or only area, inside or outside begin()/end(); the clear colour is
  // kept.
  void clear(float r, float g, float b, float a, const PixelRect* area = nullptr);
  // RGBA bytes, bottom row first, of the rectangle (the whole target when null). False, and
  // nothing written, for an empty rectangle or a buffer under width × height × 4 bytes.
  bool readPixels(std::span<std::uint8_t> out, const PixelRect* rect = nullptr);

  unsigned textureName() const { return m_texture; }
  unsigned framebuffer() const { return m_framebuffer; }
  int width() const { return m_width; }
  int height() const { return m_height; }

  // The program the target's texture is drawn through (initially "ShaderPositionTexture").
  void setProgram(std::shared_ptr<Program> program);
  const std::shared_ptr<Program>& program() const { return m_program; }

 private:
  int m_width, m_height;
  unsigned m_texture = 0;
  unsigned m_framebuffer = 0;
  std::shared_ptr<Program> m_program;
};

}  // namespace scene
