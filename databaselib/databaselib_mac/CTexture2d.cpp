/*
 * Holds one GL texture of a fixed size, plus the shader program of an image filter to draw it
 * with. Construction allocates the storage, optionally uploads pixels, and takes the current
 * canvas's default filter from the shared registry. SetFilter later swaps the program.
 * DrawInTarget batches one quad per rectangle and draws them all with that program and this
 * texture bound. InitTexture may run again to resize, giving up the old name first.
 */
#include "CTexture2d.h"

#include <epoxy/gl.h>

#include "GLState.h"
#include "ImageFilter.h"
#include "Program.h"
#include "SKContextInfo.h"
#include "TextStylePrograms.h"
#include "TextureQuad.h"

CTexture2D::CTexture2D(int width, int height) { InitTexture(width, height); }

CTexture2D::CTexture2D(const void* pixels, int width, int height) {
  InitTexture(width, height);
  SetPixels(pixels, width, height);
}

CTexture2D::~CTexture2D() {
  if (m_nTexture) scene::gl::deleteTexture(m_nTexture);
}

int CTexture2D::InitTexture(int width, int height) {
  InitTextStylePrograms();
  // Also serves SetPixels, which passes packed rows: an RGBA row is 4 × width bytes, always a
  // multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Through the kit, which forgets its binding of the old name: GL may hand it out again.
  if (m_nTexture) scene::gl::deleteTexture(m_nTexture);
  glGenTextures(1, &m_nTexture);
  scene::gl::bindTexture2D(m_nTexture);
  // Only level 0 is allocated, so a mipmapped minification filter would leave the texture
  // incomplete; linear keeps it drawable.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  m_nWidth = width;
  m_nHeight = height;
  m_pDefaultFilter = static_cast<CImageFilter*>(
      CSKContextInfo::GetInstance()->FindObject(kSharedDefaultFilter));
  SetFilter(m_pDefaultFilter, 1.0f);
  return 0;
}

int CTexture2D::SetPixels(const void* pixels, int width, int height) {
  scene::gl::bindTexture2D(m_nTexture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return 0;
}

void CTexture2D::SetFilter(CImageFilter* filter, float opacity) {
  // With neither a filter nor a default, the program is dropped and DrawInTarget draws nothing.
  if (!filter) filter = m_pDefaultFilter;
  if (!filter) {
    m_program.reset();
    return;
  }
  SetFilterOpacity(*filter, opacity);
  m_program = filter->GetProgram();
}

void CTexture2D::DrawInTarget(float x, float y, float w, float h, float targetHeight, float maxS,
                              float maxT) {
  const TextureRect rect{x, y, w, h};
  DrawInTarget(std::span(&rect, 1), targetHeight, maxS, maxT);
}

void CTexture2D::DrawInTarget(std::span<const TextureRect> rects, float targetHeight, float maxS,
                              float maxT) {
  if (!m_program || rects.empty()) return;
  TextureQuadBatch batch;
  for (const TextureRect& r : rects) {
    batch.Add(TextureQuad::FromTop(r.x, r.y, r.w, r.h, targetHeight, maxS, maxT));
  }
  m_program->use();
  m_program->setBuiltinUniforms();
  scene::gl::bindTexture2D(m_nTexture);
  batch.Draw();
}
