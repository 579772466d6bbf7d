#pragma once
// Small drawing helpers shared by the scene GL tests.

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "GLState.h"
#include "Program.h"
#include "ProgramCache.h"
#include "RenderTexture.h"

namespace scenetest {

using Rgba = std::array<std::uint8_t, 4>;

// A texture of w × h RGBA texels, row 0 first, bound through the state cache.
inline GLuint makeTexture(int w, int h, const std::vector<std::uint8_t>& texels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  scene::gl::bindTexture2D(name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return name;
}

// Draws the texture into (x, y, w, h) of the bound target through "ShaderPositionTexture".
inline void drawTexture(GLuint texture, float x, float y, float w, float h) {
  auto program = scene::programCache().get("ShaderPositionTexture");
  program->use();
  program->setBuiltinUniforms();
  scene::gl::bindTexture2D(texture);
  const float positions[] = {x, y, x + w, y, x, y + h, x + w, y + h};
  const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
  scene::gl::drawArrays(GL_TRIANGLE_STRIP, positions, texCoords);
}

inline Rgba pixelOf(scene::RenderTexture& target, int x, int y) {
  Rgba rgba{};
  const scene::PixelRect rect{x, y, 1, 1};
  target.readPixels(rgba, &rect);
  return rgba;
}

}  // namespace scenetest
