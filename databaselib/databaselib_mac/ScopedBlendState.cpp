/*
 * Records the blend state on construction and puts it back on destruction, so the static
 * BlendPremultiplied and Disable calls made inside its scope are undone at scope end.
 */
#include "ScopedBlendState.h"

#include <epoxy/gl.h>

ScopedBlendState::ScopedBlendState() : m_enabled(glIsEnabled(GL_BLEND) == GL_TRUE) {
  glGetIntegerv(GL_BLEND_SRC_RGB, &m_srcRGB);
  glGetIntegerv(GL_BLEND_DST_RGB, &m_dstRGB);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_srcAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &m_dstAlpha);
}

ScopedBlendState::~ScopedBlendState() {
  // Factors are restored first, then the enable flag; both are rewritten whether or not anything
  // changed.
  glBlendFuncSeparate(GLenum(m_srcRGB), GLenum(m_dstRGB), GLenum(m_srcAlpha), GLenum(m_dstAlpha));
  if (m_enabled) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}

void ScopedBlendState::BlendPremultiplied() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void ScopedBlendState::Disable() { glDisable(GL_BLEND); }
