/*
 * Builds an offscreen RGBA8 texture framebuffer on a surfaceless context to act as the window,
 * with a RenderContext sized in points, and reads its pixels back. ok() holds only once the
 * framebuffer is complete. On failure, error() carries the context's or the framebuffer's message,
 * and no RenderContext is made. clear, pixel and pixels save and restore the caller's framebuffer
 * binding, whereas bind leaves the window bound.
 */
#include "EglWindow.h"

#include <epoxy/gl.h>

#include "RenderContext.h"

namespace test {

EglWindow::EglWindow(int widthPx, int heightPx, float pixelRatio) : m_width(widthPx), m_height(heightPx) {
  if (!m_context.ok()) {
    m_error = m_context.error();
    return;
  }
  glGenTextures(1, &m_texture);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  // The texture gets storage only, with no data; the clear at the end of the constructor gives it
  // defined contents.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, widthPx, heightPx, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &m_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
  // An incomplete framebuffer is deleted and zeroed, which is what ok() checks; the texture stays
  // until the destructor.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    m_error = "window framebuffer incomplete";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_framebuffer);
    m_framebuffer = 0;
    return;
  }
  m_renderContext = std::make_unique<scene::RenderContext>();
  // Points are pixels divided by the ratio: 200×100 pixels at ratio 2 make a 100×50-point window.
  m_renderContext->setWindowSize(float(widthPx) / pixelRatio, float(heightPx) / pixelRatio, pixelRatio);
  bind();
  clear(0, 0, 0, 0);
}

EglWindow::~EglWindow() {
  // The context is made current first, so the RenderContext teardown and the GL deletions below
  // act on this context.
  m_context.makeCurrent();
  m_renderContext.reset();
  if (m_framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_framebuffer);
  }
  if (m_texture) glDeleteTextures(1, &m_texture);
}

void EglWindow::bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glViewport(0, 0, m_width, m_height);
}

void EglWindow::clear(float r, float g, float b, float a) {
  GLint draw = 0;
  // Only the draw binding is swapped and then restored, so a framebuffer the caller bound for
  // drawing survives a clear.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
}

std::array<std::uint8_t, 4> EglWindow::pixel(int x, int y) {
  std::array<std::uint8_t, 4> rgba{};
  GLint read = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
  // Pack alignment 1 lets the 4-byte pixel land unpadded; the setting is left in place after the
  // call.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  return rgba;
}

std::vector<std::uint8_t> EglWindow::pixels() {
  // Rows are tightly packed at width×4 bytes, matching the pack alignment of 1 set below.
  std::vector<std::uint8_t> rgba(std::size_t(m_width) * m_height * 4);
  GLint read = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  return rgba;
}

}  // namespace test
